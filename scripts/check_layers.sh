#!/usr/bin/env bash
# Checks the shape of src/ against the layer table of the README: a folder
# includes only folders listed below it in the table (the highest first), so
# the folders include each other along one line, without circles; nothing
# outside ui/ and app/ includes a ui/ header; and every folder that includes
# or is included is in the table.
# Usage: check_layers.sh [-v] [SRC_DIR [TABLE_FILE]]
#   TABLE_FILE is a Markdown file whose table rows start "| `src/FOLDER`",
#   in order from the highest folder down (default: SRC_DIR/../README.md).
#   -v prints the folder-level graph.
set -euo pipefail
verbose=0
if [ "${1:-}" = "-v" ]; then verbose=1; shift; fi
src="${1:-$(dirname "$0")/../src}"
table=$(realpath "${2:-$src/../README.md}")
cd "$src"

status=0
bad=$(grep -rl --include='*.cpp' --include='*.h' '#include "ui/' . | sed 's#^\./##' | grep -v '^ui/\|^app/' || true)
if [ -n "$bad" ]; then
  echo "These files outside ui/ and app/ include a ui/ header:" >&2
  echo "$bad" >&2
  status=1
fi

# The folders in table order, the highest first.
order=$(grep -o '^| `src/[a-z_]*`' "$table" | sed 's#^| `src/##; s#`$##' || true)
if [ -z "$order" ]; then
  echo "No layer table (rows '| \`src/FOLDER\`') in $table" >&2
  exit 1
fi

# Folder-level edges "from to", one per line. platform/qt, platform/headless
# and platform/usb count as platform.
edges=$(grep -rHo --include='*.cpp' --include='*.h' '^#include "[a-z_]*/' . |
  sed -E 's#^\./([a-z_]+)/[^:]*:\#include "([a-z_]+)/#\1 \2#' | awk '$1 != $2' | sort -u)
[ $verbose = 1 ] && echo "$edges"

# Every edge must go down the table.
wrong=$(awk -v order="$order" '
  BEGIN { n = split(order, f, "\n"); for (i = 1; i <= n; ++i) rank[f[i]] = i }
  NF == 2 {
    if (!($1 in rank)) { print $1 " is not in the layer table"; next }
    if (!($2 in rank)) { print $2 " is not in the layer table"; next }
    if (rank[$2] <= rank[$1]) print $1 " includes " $2 ", which the table lists above it"
  }' <<< "$edges" | sort -u)
if [ -n "$wrong" ]; then
  echo "The folders of src/ do not follow the layer table of $table:" >&2
  echo "$wrong" >&2
  status=1
fi
exit $status
