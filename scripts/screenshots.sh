#!/usr/bin/env bash
# Takes the user guide's screenshots (docs/guide/images/*.png) of the real
# program on the simulated camera, under Xvfb: a script-mode run takes a
# picture first, then the desktop program opens it and is driven with
# xdotool while ImageMagick's import grabs its windows. Run it again whenever
# the program's windows change. Needs a build (scripts/build.sh) and the
# packages scripts/deps.sh installs (xvfb, xdotool, imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
prog="$repo/${HVK_BUILD_DIR:-build}/hvk_r4"
out="$repo/docs/guide/images"

if [ -z "${HVK_SHOTS_IN_XVFB:-}" ]; then
  [ -x "$prog" ] || { echo "build the program first: $prog" >&2; exit 1; }
  for tool in xvfb-run xdotool import xwininfo; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
  done
  exec env HVK_SHOTS_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

scratch=$(mktemp -d /tmp/hvk_shots_XXXXXX)
cd "$scratch"
export HVK_R4_ROOT="$scratch/data"
unset HVK_R4_GUIDE
mkdir -p "$out" "$HVK_R4_ROOT"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A 60-second full frame of the simulated sky, saved automatically as
# autosave/IMG1.FIT (script mode runs on a virtual clock, so this is quick).
cat > take.txt << 'EOF'
command 12
dialog 7 click 704
dialog 7 click 128
dialog 7 click 116
dialog 7 type 105 60
dialog 7 click 1
EOF
"$prog" --headless --camera sim --script take.txt > take.log

. "$repo/scripts/desktop_lib.sh"
shot() {
  sleep "${3:-1}"
  import -window "$1" "$out/$2.png"
  echo "took $2.png"
}
keys() {
  xdotool windowfocus --sync "$1"
  shift
  xdotool key --delay 120 "$@"
  sleep 0.5
}

"$prog" --camera sim > program.log 2>&1 &
pid=$!
main=$(window "HVK_r4_USB")
sleep 1

# Open the picture: File > Open, the path typed into the file dialog.
keys "$main" ctrl+o
dlg=$(window "Open")
xdotool windowfocus --sync "$dlg"
xdotool type --delay 20 "$HVK_R4_ROOT/autosave/IMG1.FIT"
xdotool key Return
sleep 2
shot "$main" main-window

# The camera dialog, then focus mode running in it on a bright star of the
# picture, made the focus frame's centre first (Ctrl+W and a click on it).
keys "$main" ctrl+w
click "$main" 196 203
xdotool key Return   # the box with the new centre's position
sleep 0.5
keys "$main" ctrl+z
cam=$(window "RZ Control Interface")
shot "$cam" camera-dialog
click "$cam" 479 36
shot "$cam" focus-mode 3
click "$cam" 563 36
keys "$cam" Escape

# The histogram.
keys "$main" ctrl+h
hist=$(window "Histogram")
shot "$hist" histogram
keys "$hist" Escape

# The program defaults, from the tool bar's button.
click "$main" 216 34
defaults=$(window "Set Program Defaults")
shot "$defaults" defaults-dialog
keys "$defaults" Escape

# Help > Help in using HVK_R4_USB.
click "$main" 446 8
keys "$main" Down Return
help=$(window "HVK_R4_USB Help")
shot "$help" help-window 2

echo "screenshots in $out"
