#!/usr/bin/env bash
# Renders the program's icon, data/icons/hvk-r4.svg, to the PNG sizes of the
# hicolor theme (data/icons/NNxNN/hvk-r4.png). The PNGs are committed, so the
# build needs no renderer; run this again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (scripts/deps.sh installs librsvg2-bin)" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
  mkdir -p "data/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" -o "data/icons/${size}x${size}/hvk-r4.png" data/icons/hvk-r4.svg
done
echo "rendered data/icons/{16,32,48,64,128,256}x*/hvk-r4.png"
