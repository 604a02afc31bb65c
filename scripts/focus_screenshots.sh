#!/usr/bin/env bash
# Takes the user guide's pictures of the focus assistant
# (docs/guide/images/focus-assistant*.png, autofocus*.png) from the real
# program on the simulated camera under Xvfb, in day colours and in night
# vision: focus mode running beside the camera dialog, then an autofocus run
# started from the assistant. A script-mode run first chooses the LX200 link,
# whose focuser the simulated mount carries. Xvfb runs in a network namespace
# of its own with only loopback up, and listens on no TCP port. Needs a build
# (scripts/build.sh) and xvfb, xdotool and imagemagick (scripts/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
prog="$repo/${HVK_BUILD_DIR:-build}/hvk_r4"
out="$repo/docs/guide/images"

if [ -z "${HVK_SHOTS_IN_XVFB:-}" ]; then
  [ -x "$prog" ] || { echo "build the program first: $prog" >&2; exit 1; }
  for tool in xvfb-run xdotool import unshare; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
  done
  exec timeout 600 unshare -n bash -c 'ip link set lo up && exec env HVK_SHOTS_IN_XVFB=1 xvfb-run -a \
    -s "-screen 0 1400x1024x24 -nolisten tcp" "$0" "$@"' "$0" "$@"
fi

scratch=$(mktemp -d /tmp/hvk_focus_shots_XXXXXX)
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

# The LX200 link, chosen in the program defaults and kept in the settings file.
printf 'command 121\ndialog 17 click 17127\ndialog 17 click 1\n' > prep.txt
"$prog" --headless --camera sim --script prep.txt > prep.log

. "$repo/scripts/desktop_lib.sh"
keys() {
  xdotool windowfocus --sync "$1"
  shift
  xdotool key --delay 120 "$@"
  sleep 0.5
}
# The camera dialog and the assistant side by side, as one picture.
shot_pair() {
  sleep "${2:-1}"
  import -window root -crop 1380x445+0+0 "$out/$1.png"
  echo "took $1.png"
}
shot() {
  sleep "${3:-1}"
  import -window "$1" "$out/$2.png"
  echo "took $2.png"
}

"$prog" --camera sim > program.log 2>&1 &
pid=$!
main=$(window "HVK_r4_USB")
sleep 1
# The focus frame centred on the simulated sky's brightest unsaturated star
# (column 195, row 154: point 98, 77 of the binned start picture).
keys "$main" ctrl+w
click "$main" 98 127
xdotool key Return
sleep 0.5

# One pass in day colours, one in night vision.
for pass in day night; do
  suffix=""
  if [ "$pass" = night ]; then
    keys "$main" ctrl+shift+n
    suffix="-night"
  fi
  keys "$main" ctrl+z
  cam=$(window "RZ Control Interface")
  # Half-second frames ("Tenth's", 5) with the 16-bit stretch, then Start.
  click "$cam" 60 76
  click "$cam" 60 76
  xdotool mousemove --window "$cam" 100 199 click --repeat 3 1
  xdotool key BackSpace BackSpace 5
  click "$cam" 460 112
  click "$cam" 460 112
  # The dialog in the corner; focus mode opens the assistant beside it.
  xdotool windowmove --sync "$cam" 0 0
  sleep 0.5
  click "$cam" 479 36
  fa=$(window "Focus Assistant")
  shot_pair "focus-assistant$suffix" 9
  # Autofocus from the assistant: focus mode ends and the run starts.
  click "$fa" 415 120
  sleep 45
  shot "$fa" "autofocus$suffix"
  click "$cam" 488 419
  sleep 1
done

echo "pictures in $out"
