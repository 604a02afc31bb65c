#!/usr/bin/env bash
# Checks the shape of src/: nothing outside ui/ and app/ includes a ui/ header,
# and the folders include each other along one line, without circles.
# Usage: check_layers.sh [-v] [SRC_DIR]   (-v prints the folder-level graph)
set -euo pipefail
verbose=0
if [ "${1:-}" = "-v" ]; then verbose=1; shift; fi
cd "${1:-$(dirname "$0")/../src}"

status=0
bad=$(grep -rl --include='*.cpp' --include='*.h' '#include "ui/' . | sed 's#^\./##' | grep -v '^ui/\|^app/' || true)
if [ -n "$bad" ]; then
  echo "These files outside ui/ and app/ include a ui/ header:" >&2
  echo "$bad" >&2
  status=1
fi

# Folder-level edges "from to", one per line. platform/qt, platform/headless
# and platform/usb count as platform.
edges=$(grep -rHo --include='*.cpp' --include='*.h' '^#include "[a-z_]*/' . |
  sed -E 's#^\./([a-z_]+)/[^:]*:\#include "([a-z_]+)/#\1 \2#' | awk '$1 != $2' | sort -u)
[ $verbose = 1 ] && echo "$edges"

# tsort reports a cycle on stderr when the graph has one.
if ! out=$(echo "$edges" | tsort 2>&1 >/dev/null) || [ -n "$out" ]; then
  echo "The folders of src/ include each other in a circle:" >&2
  echo "$out" >&2
  status=1
fi
exit $status
