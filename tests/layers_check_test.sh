#!/usr/bin/env bash
# The layer check passes on the source tree and fails on trees that break the
# layer table: a ui/ include from below, folders that include each other in a
# circle, an include upwards, or a folder missing from the table.
set -euo pipefail
check="$1/scripts/check_layers.sh"
"$check" "$1/src" "$1/README.md"

t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
for tree in ok ui_from_below circle upward unlisted; do
  mkdir -p "$t/$tree/src"
  printf '| Folder | Holds |\n|---|---|\n| `src/ui` | top |\n| `src/display` | middle |\n| `src/core` | bottom |\n' \
    > "$t/$tree/README.md"
done
mkdir -p "$t/ok/src/ui" "$t/ok/src/display" "$t/ok/src/core"
echo '#include "display/d.h"' > "$t/ok/src/ui/w.cpp"
echo '#include "core/x.h"'    > "$t/ok/src/display/d.cpp"
echo '#include "ui/w.h"'      > "$t/ok/src/ui/v.cpp"
mkdir -p "$t/ui_from_below/src/core" "$t/ui_from_below/src/ui"
echo '#include "ui/w.h"'      > "$t/ui_from_below/src/core/x.cpp"
mkdir -p "$t/circle/src/display" "$t/circle/src/core"
echo '#include "core/x.h"'    > "$t/circle/src/display/d.cpp"
echo '#include "display/d.h"' > "$t/circle/src/core/x.cpp"
mkdir -p "$t/upward/src/display" "$t/upward/src/core"
echo '#include "display/d.h"' > "$t/upward/src/core/x.cpp"
mkdir -p "$t/unlisted/src/display" "$t/unlisted/src/extra"
echo '#include "extra/e.h"'   > "$t/unlisted/src/display/d.cpp"
"$check" "$t/ok/src"
for bad in ui_from_below circle upward unlisted; do
  if "$check" "$t/$bad/src" 2>/dev/null; then echo "the check passed a tree with $bad" >&2; exit 1; fi
done
echo "layer check: 1 passed tree, 4 refused trees"
