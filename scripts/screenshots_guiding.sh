#!/usr/bin/env bash
# Takes the user guide's screenshots of the guiding graph and the guide-log
# viewer (docs/guide/images/guiding-graph*.png, guider-info-graph.png,
# guide-log-viewer*.png) from the real program on the simulated camera, under
# Xvfb, in day colours and in night vision: a guider-camera run started in
# the guider camera's dialog with xdotool, the "Guiding Graph" window beside
# it, then a guide log written by script-mode runs opened with File > "Open
# Guide Log...". Needs a build and the packages scripts/deps.sh installs
# (xvfb, xdotool, imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
prog="$repo/${HVK_BUILD_DIR:-build}/hvk_r4"
out="$repo/docs/guide/images"

if [ -z "${HVK_SHOTS_IN_XVFB:-}" ]; then
  [ -x "$prog" ] || { echo "build the program first: $prog" >&2; exit 1; }
  for tool in xvfb-run xdotool import; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
  done
  exec env HVK_SHOTS_IN_XVFB=1 xvfb-run -a -s "-screen 0 1400x1100x24" "$0" "$@"
fi

scratch=$(mktemp -d /tmp/hvk_graph_shots_XXXXXX)
cd "$scratch"
mkdir -p "$out"
pid=""
stop_program() {
  if [ -n "$pid" ]; then
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    pid=""
  fi
}
cleanup() {
  stop_program
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$repo/scripts/desktop_lib.sh"
# A window as it shows on the screen (its frame's contents, whatever lies on top).
shot() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$2.png"
  echo "took $2.png"
}

# A data folder with the LX200 link (set in Program Defaults by a script-mode
# run), a pixel scale for the arcsecond figures, and night vision on or off.
prepare() {
  export HVK_R4_ROOT="$scratch/data$1"
  mkdir -p "$HVK_R4_ROOT/autosave"
  printf 'command 121\ndialog 17 click 17127\ndialog 17 click 1\n' > prep.txt
  "$prog" --headless --camera sim --script prep.txt > /dev/null
  printf 'guide_pixel_scale=2.1\nguide_graph_span=5\nnight_vision=%s\n' "$1" > "$HVK_R4_ROOT/autosave/desktop.ini"
}

# Guider-camera guiding for two minutes: frames, a star picked on the
# guider's picture, Start Guiding; the Guiding Graph window from the View menu.
guider_run() {
  prepare "$1"
  "$prog" --camera sim > program.log 2>&1 &
  pid=$!
  local main guider info graph
  main=$(window "HVK_r4_USB")
  sleep 1
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+g
  guider=$(window "Auto Guider Camera Control")
  sleep 1
  click "$guider" 774 92 5      # Start: guider frames
  click "$guider" 840 92 2      # Stop
  click "$guider" 805 61 1      # Select Guide Star
  click "$guider" 162 95 2      # the bright star near the top left
  xdotool key Return            # the box with its position
  sleep 1
  click "$guider" 715 433 3     # Start Guiding
  xdotool windowfocus --sync "$main"
  xdotool key alt+v
  sleep 0.5
  xdotool key u                 # View > Guiding Graph
  info=$(window "Guiding Info")
  graph=$(window "Guiding Graph")
  xdotool windowmove "$info" 700 0
  xdotool windowmove "$graph" 0 600
  sleep 120
  shot "$graph" "guiding-graph$2"
  [ "$1" = 0 ] && shot "$info" guider-info-graph
  stop_program
}

# A night's guide log from script-mode runs (training, main-camera guiding,
# self-guiding, then guider-camera guiding), opened in the viewer.
viewer() {
  export HVK_R4_ROOT="$scratch/logs"
  mkdir -p "$HVK_R4_ROOT/autosave" work
  if [ ! -d "$HVK_R4_ROOT/guidelogs" ]; then
    (cd work && "$prog" --headless --camera sim --script "$repo/tests/data/transcripts/guiding_relay.script" > /dev/null)
    cat > guider.txt << 'EOF2'
command 121
dialog 17 click 17127
dialog 17 click 1
at 4000 dialog 24 click 824
command 27
dialog 24 click 823
dialog 24 click 822
dialog 24 picture 152 50
box OK
dialog 24 click 878
at 200000 dialog 25 click 924
EOF2
    (cd work && "$prog" --headless --camera sim --script ../guider.txt > /dev/null)
  fi
  printf 'guide_pixel_scale=2.1\nnight_vision=%s\n' "$1" > "$HVK_R4_ROOT/autosave/desktop.ini"
  "$prog" --camera sim > program.log 2>&1 &
  pid=$!
  local main dlg view
  main=$(window "HVK_r4_USB")
  sleep 1
  xdotool windowfocus --sync "$main"
  xdotool key alt+f
  sleep 0.5
  xdotool key g                 # File > Open Guide Log...
  dlg=$(window "Open Guide Log")
  xdotool windowfocus --sync "$dlg"
  xdotool type --delay 20 "$(ls "$HVK_R4_ROOT"/guidelogs/*.txt)"
  xdotool key Return
  view=$(window "Guide Log - ")
  xdotool windowmove "$view" 0 100
  sleep 2
  shot "$view" "guide-log-viewer$2"
  stop_program
}

guider_run 0 ""
guider_run 1 "-night"
viewer 0 ""
viewer 1 "-night"
echo "screenshots in $out"
