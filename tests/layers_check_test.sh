#!/usr/bin/env bash
# The layer check passes on the source tree and fails on a tree with a ui/
# include from below or with folders that include each other in a circle.
set -euo pipefail
check="$1/scripts/check_layers.sh"
"$check" "$1/src"

t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
mkdir -p "$t/ok/core" "$t/ok/ui" "$t/ui_from_below/core" "$t/ui_from_below/ui" "$t/circle/a" "$t/circle/b"
echo '#include "core/x.h"' > "$t/ok/ui/w.cpp"
echo '#include "ui/w.h"'   > "$t/ui_from_below/core/x.cpp"
echo '#include "b/y.h"'    > "$t/circle/a/x.cpp"
echo '#include "a/x.h"'    > "$t/circle/b/y.cpp"
"$check" "$t/ok"
for bad in ui_from_below circle; do
  if "$check" "$t/$bad" 2>/dev/null; then echo "the check passed a tree with $bad" >&2; exit 1; fi
done
echo "layer check: 1 passed tree, 2 refused trees"
