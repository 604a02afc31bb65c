#!/usr/bin/env bash
# Soak run of the desktop program: under Xvfb, on the simulated camera, the
# camera dialog is driven with xdotool as a user would (Ctrl+Z, the seconds
# range, exposure value 1, Continuous Mode, Take Photo) and the continuous
# 1-second exposures run for MINUTES real minutes (default 10). It prints the
# program's resident memory (VmRSS) and open file descriptors after the first
# minute, every minute after it, and at the end.
#
#   scripts/desktop_soak.sh [MINUTES]
#
# HVK_R4_PROG names the program (default build/hvk_r4); HVK_SOAK_SHOTS names a
# folder to keep the screenshots in (they are taken of the whole screen after
# the start, at the first minute and at the end). Needs xvfb-run, xdotool and
# ImageMagick's import (scripts/deps.sh installs them). Everything the program
# writes goes to a scratch folder under /tmp that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
minutes=${1:-10}
[[ "$minutes" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [MINUTES]" >&2; exit 2; }
prog=${HVK_R4_PROG:-$repo/${HVK_BUILD_DIR:-build}/hvk_r4}

if [ -z "${HVK_SOAK_IN_XVFB:-}" ]; then
  [ -x "$prog" ] || { echo "build the program first: $prog" >&2; exit 1; }
  for tool in xvfb-run xdotool import xwininfo; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
  done
  exec env HVK_SOAK_IN_XVFB=1 HVK_R4_PROG="$prog" xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

scratch=$(mktemp -d /tmp/hvk_desktop_soak_XXXXXX)
cd "$scratch"
export HVK_R4_ROOT="$scratch/data"
mkdir -p "$HVK_R4_ROOT"
shots=${HVK_SOAK_SHOTS:-$scratch/shots}
mkdir -p "$shots"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$repo/scripts/desktop_lib.sh"
# The visible top-level windows, one "id title" a line.
windows() {
  local w
  for w in $(xdotool search --onlyvisible --name "" 2> /dev/null); do
    echo "    $w $(xdotool getwindowname "$w" 2> /dev/null)"
  done
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
fds() { ls "/proc/$pid/fd" | wc -l; }
sample() {
  printf '%s  resident memory %8.1f MB (%s kB)   open descriptors %s\n' "$1" "$(echo "$(rss_kb) / 1024" | bc -l)" \
    "$(rss_kb)" "$(fds)"
}
alive() {
  kill -0 "$pid" 2> /dev/null || { echo "the program has ended: $(tail -5 program.log)" >&2; exit 1; }
}
# Whether the main window's picture changes within a few seconds.
image_changes() {
  local a b
  a=$(import -window "$main" rgb:- | md5sum)
  sleep 3
  b=$(import -window "$main" rgb:- | md5sum)
  [ "$a" != "$b" ] && echo "changing" || echo "NOT changing"
}

"$prog" --camera sim > program.log 2>&1 &
pid=$!
main=$(window "HVK_r4_USB")
sleep 1

# The camera dialog. Its controls are placed in dialog units; the scale to
# pixels is the window's width over the dialog's 460 units.
xdotool windowfocus --sync "$main"
xdotool key ctrl+z
cam=$(window "RZ Control Interface")
sleep 1
width=$(xwininfo -id "$cam" | awk '/Width:/ { print $2 }')
# Clicks at a point given in dialog units.
click() {
  xdotool mousemove --window "$cam" "$(($1 * width / 460))" "$(($2 * width / 460))" click 1
  sleep 0.5
}
click 30 56      # Exposure Range: Seconds
click 57 114     # Exposure Value
xdotool key ctrl+a
xdotool type --delay 50 1
sleep 0.3
click 150 78     # Continuous Mode
import -window root "$shots/dialog-set.png"
click 279 220    # Take Photo
start=$(date +%s)

# The progress window of an exposure, caught on the screen while it is up.
progress=""
for _ in $(seq 40); do
  progress=$(xdotool search --onlyvisible --name "EXPOSURE UNDERWAY" 2> /dev/null | tail -1) && [ -n "$progress" ] && break
  sleep 0.25
done
if [ -n "$progress" ]; then
  import -window root "$shots/progress.png" 2> /dev/null || true
fi
sleep 5
alive
import -window root "$shots/running.png"
echo "program $prog, pid $pid, $minutes minutes of continuous 1-second exposures"
echo "  progress window \"EXPOSURE UNDERWAY\": $([ -n "$progress" ] && echo seen || echo NOT seen)"
echo "  windows after the start:"
windows
echo "  main window picture: $(image_changes)"

for m in $(seq 1 "$minutes"); do
  wait_s=$((start + m * 60 - $(date +%s)))
  [ "$wait_s" -gt 0 ] && sleep "$wait_s"
  alive
  sample "$(printf 'after %2d min' "$m")"
  if [ "$m" -eq 1 ]; then
    import -window root "$shots/minute-1.png"
    first="$(rss_kb) $(fds)"
  fi
done
import -window root "$shots/end.png"
echo "  main window picture at the end: $(image_changes)"
echo "  windows at the end:"
windows
read -r rss1 fd1 <<< "$first"
printf 'growth from 1 to %d min: %+.2f MB, %+d descriptors\n' "$minutes" "$(echo "($(rss_kb) - $rss1) / 1024" | bc -l)" \
  "$(($(fds) - fd1))"
if [ -n "${HVK_SOAK_SHOTS:-}" ]; then echo "screenshots in $shots"; fi

# Stop the run with a key press, as a user would, then end the program.
xdotool windowfocus "$main" 2> /dev/null || true
xdotool key Escape
sleep 2
