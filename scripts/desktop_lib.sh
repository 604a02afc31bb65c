# Shared by the scripts that drive the desktop program under Xvfb with
# xdotool (sourced, not run).

# The id of the newest visible window whose title matches, waiting up to ten
# seconds for it to appear.
window() {
  local id=""
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | tail -1) && [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no window '$1'" >&2; exit 1; }
  echo "$id"
}

# click WINDOW X Y [PAUSE]: clicks at a point of a window, in the window's own
# coordinates, then waits PAUSE seconds (half a second unless given).
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep "${4:-0.5}"
}
