#!/usr/bin/env bash
# The program's telescope link through a real indiserver with INDI's telescope
# and focuser simulators: the program runs in script mode on the real clock
# with the INDI link chosen in its defaults and the server set in its INDI
# Server dialog; indi_getprop and indi_eval read where the simulators ended.
#
#   indi_mount_test.sh PROGRAM PROBE PORT CASE
#
# CASE is goto, messier, pulse, move, focus, timedfocus, refused, stop, noserver,
# nodevice or dropped. PROBE is the small
# client that gives the program's link a single guide pulse or a timed focuser
# move (script mode has no line for either). The server listens on every address, so it only ever runs
# inside a private network namespace with nothing but the loopback interface;
# where no such namespace can be made, the test is skipped (exit 77).
set -euo pipefail

PROGRAM=$(realpath "$1") PROBE=$(realpath "$2") PORT=$3 CASE=$4

# shellcheck source=../support/loopback_netns.sh
source "$(dirname "$0")/../support/loopback_netns.sh"
loopback_netns 170 "$@"

WORK=$(mktemp -d /tmp/hvk_indimount_${CASE}.XXXXXX)
export HOME=$WORK                        # the simulators keep their configuration under ~/.indi
export HVK_R4_ROOT=$WORK/data HVK_R4_CAMERA=sim
mkdir -p "$HVK_R4_ROOT"
cd "$WORK"
MOUNT="Telescope Simulator" FOCUSER="Focuser Simulator"
SERVER=
cleanup() {
  if [ -n "$SERVER" ]; then kill "$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- transcript ---" >&2
  cat "$WORK/out.jsonl" 2>/dev/null | tail -20 >&2 || true
  exit 1
}
getn() { indi_getprop -p "$PORT" -t 5 -1 "$1"; }
waitfor() { indi_eval -p "$PORT" -t "$2" -w "$1" >/dev/null 2>&1; }
# |a - b| <= tolerance, in awk's floating point.
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

start_server() {
  indiserver -p "$PORT" -u "$WORK/indiserver.sock" -r 0 indi_simulator_telescope indi_simulator_focus \
    >"$WORK/server.txt" 2>&1 &
  SERVER=$!
  for _ in $(seq 1 50); do
    getn "$MOUNT.CONNECTION.CONNECT" >/dev/null 2>&1 && getn "$FOCUSER.CONNECTION.CONNECT" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "indiserver with the simulators did not start"
}

# The lines that choose the INDI link and name the server and devices.
setup_lines() {
  cat <<LINES
command 121
dialog 17 click 17150
dialog 17 click 1
command 24420
dialog 42 type 101 127.0.0.1:$PORT
dialog 42 type 102 $MOUNT
dialog 42 type 103 $FOCUSER
dialog 42 click 1
LINES
}

# Runs the program on the real clock with the script on standard input.
run_program() {
  cat >"$WORK/script.txt"
  timeout 90 "$PROGRAM" --headless --script "$WORK/script.txt" --camera sim --clock real >"$WORK/out.jsonl" 2>"$WORK/err.txt" ||
    fail "the program ended with $? ($(tail -3 "$WORK/err.txt"))"
}

# Waits for the end of the slew the program started, then checks where the mount is.
expect_at() {
  local ra=$1 dec=$2 what=$3 got_ra got_dec
  waitfor "\"$MOUNT.EQUATORIAL_EOD_COORD._STATE\"==1" 90 || fail "the slew to $what did not end"
  got_ra=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.RA" | cut -d= -f2)
  got_dec=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)
  near "$got_ra" "$ra" 0.01 || fail "$what: RA is $got_ra h, not $ra h within 0.01 h"
  near "$got_dec" "$dec" 0.05 || fail "$what: Dec is $got_dec deg, not $dec deg within 0.05 deg"
  echo "$what: the mount is at RA $got_ra h, Dec $got_dec deg (wanted $ra, $dec)"
}

# The mount at a known place, tracking, for the cases that move it a little.
slew_home() {
  indi_setprop -p "$PORT" -t 5 "$MOUNT.CONNECTION.CONNECT=On" >/dev/null
  waitfor "\"$MOUNT.CONNECTION.CONNECT\"==1" 10 || fail "the mount simulator did not connect"
  indi_setprop -p "$PORT" -t 5 "$MOUNT.ON_COORD_SET.TRACK=On" >/dev/null
  # The simulator turns its Dec motions round when the mount is on the west
  # side of the pier, which hour angle 3h gives at some times of the day: the
  # place twelve hours away is then on the east side, where north is north.
  local ra
  for ra in 3 15; do
    indi_setprop -p "$PORT" -t 5 "$MOUNT.EQUATORIAL_EOD_COORD.RA;DEC=$ra;30" >/dev/null
    sleep 1
    waitfor "\"$MOUNT.EQUATORIAL_EOD_COORD._STATE\"==1" 90 || fail "the simulator did not reach its starting place"
    [ "$(getn "$MOUNT.TELESCOPE_PIER_SIDE.PIER_EAST" | cut -d= -f2)" = On ] && return 0
  done
  fail "the simulator is on the west side of the pier at RA 3h and at 15h"
}

case_goto() {
  start_server
  { setup_lines; cat <<LINES
command 24
dialog 18 type 112 5
dialog 18 type 113 30
dialog 18 type 114 -20
dialog 18 type 115 15
dialog 18 click 116
dialog 18 read 117
dialog 18 click 2
LINES
  } | run_program
  grep -q '"event":"box"' "$WORK/out.jsonl" && fail "a message box during a go-to to a running server"
  expect_at 5.5 -20.25 "the typed coordinates"
}

# M31 at J2000 (00h 42.7m, +41 16') moved to the equinox of today with the
# IAU 1976 precession angles, written out here apart from the program's code.
m31_of_date() {
  awk -v now="$(date -u +%s)" 'BEGIN {
    pi = atan2(0, -1); r = pi / 180; as = r / 3600
    a0 = (0 + 42.7 / 60) * 15 * r; d0 = (41 + 16 / 60) * r
    t = ((now / 86400 + 2440587.5) - 2451545) / 36525
    zeta = (2306.2181 * t + 0.30188 * t^2 + 0.017998 * t^3) * as
    z = (2306.2181 * t + 1.09468 * t^2 + 0.018203 * t^3) * as
    th = (2004.3109 * t - 0.42665 * t^2 - 0.041833 * t^3) * as
    A = cos(d0) * sin(a0 + zeta)
    B = cos(th) * cos(d0) * cos(a0 + zeta) - sin(th) * sin(d0)
    C = sin(th) * cos(d0) * cos(a0 + zeta) + cos(th) * sin(d0)
    ra = (atan2(A, B) + z) / r / 15; if (ra < 0) ra += 24
    printf "%.6f %.6f\n", ra, atan2(C, sqrt(A * A + B * B)) / r
  }'
}

case_messier() {
  start_server
  { setup_lines; cat <<LINES
command 24
dialog 18 type 101 31
dialog 18 type 102 0
dialog 18 click 103
dialog 18 read 117
dialog 18 click 2
LINES
  } | run_program
  grep '"id":117' "$WORK/out.jsonl" | grep -q 'Go to M31' || fail "Info from Scope does not name M31"
  grep '"id":117' "$WORK/out.jsonl"
  read -r ra dec <<<"$(m31_of_date)"
  # Precession moves M31 by minutes of arc since 2000: the J2000 place would be off.
  near "$ra" 0.711667 0.01 && fail "the expected place $ra has not moved from J2000"
  expect_at "$ra" "$dec" "M31"
}

case_pulse() {
  start_server
  slew_home
  printf '%s\n' "$(setup_lines)" | run_program   # the link's settings, as the user sets them
  local before after moved
  before=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)
  timeout 30 "$PROBE" pulse n 2000 >"$WORK/probe.txt" 2>&1 || fail "the pulse failed: $(cat "$WORK/probe.txt")"
  # The simulator moves the mount in its timer ticks and reports the place in
  # the tick that ends the pulse: wait until it says the pulse is over and its
  # place report is as new as that (both are stamped to the second).
  waitfor "\"$MOUNT.TELESCOPE_TIMED_GUIDE_NS._STATE\" != 2 &&
    \"$MOUNT.EQUATORIAL_EOD_COORD._TS\" >= \"$MOUNT.TELESCOPE_TIMED_GUIDE_NS._TS\"" 10 ||
    fail "the simulator did not report the end of the pulse"
  after=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)
  moved=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.2f", (a - b) * 3600 }')
  # Half the sidereal rate for 2 s: 15.04 arc seconds north.
  echo "a 2000 ms pulse north moved the mount $moved arcsec"
  near "$moved" 15.04 1 || fail "a 2000 ms pulse north moved the mount $moved arcsec (before $before, after $after)"
}

case_move() {
  start_server
  slew_home
  local before after
  before=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)
  { setup_lines; cat <<LINES
command 24
dialog 18 click 121
dialog 18 scroll 119 lineup
wait 2000
dialog 18 scroll 119 endscroll
wait 1500
dialog 18 read 117
dialog 18 click 2
LINES
  } | run_program
  grep -q '"event":"box"' "$WORK/out.jsonl" && fail "a message box during a move"
  [ "$(getn "$MOUNT.TELESCOPE_MOTION_NS.MOTION_NORTH" | cut -d= -f2)" = Off ] || fail "the move north did not stop"
  after=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)
  awk -v a="$after" -v b="$before" 'BEGIN { exit !(a - b > 0.01) }' ||
    fail "a held move north did not move the mount north (before $before, after $after)"
  sleep 1.5
  local later
  later=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)
  near "$later" "$after" 0.001 || fail "the mount went on moving after the release ($after, then $later)"
  echo "a held move north: Dec $before, then $after deg, and still $later deg after the release"
}

case_focus() {
  start_server
  local start inward outward
  indi_setprop -p "$PORT" -t 5 "$FOCUSER.CONNECTION.CONNECT=On" >/dev/null
  waitfor "\"$FOCUSER.CONNECTION.CONNECT\"==1" 10 || fail "the focuser simulator did not connect"
  start=$(getn "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION" | cut -d= -f2)
  { setup_lines; cat <<LINES
command 24
dialog 18 click 125
dialog 18 scroll 124 lineup
wait 1500
dialog 18 scroll 124 endscroll
wait 3000
LINES
  } | run_program
  waitfor "\"$FOCUSER.ABS_FOCUS_POSITION._STATE\"<2" 20 || fail "the focuser did not finish its move in"
  inward=$(getn "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION" | cut -d= -f2)
  awk -v a="$inward" -v b="$start" 'BEGIN { exit !(a < b) }' || fail "focus in did not move in ($start, then $inward)"
  { setup_lines; cat <<LINES
command 24
dialog 18 click 126
dialog 18 scroll 124 linedown
wait 1500
dialog 18 scroll 124 endscroll
wait 3000
LINES
  } | run_program
  waitfor "\"$FOCUSER.ABS_FOCUS_POSITION._STATE\"<2" 20 || fail "the focuser did not finish its move out"
  outward=$(getn "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION" | cut -d= -f2)
  awk -v a="$outward" -v b="$inward" 'BEGIN { exit !(a > b) }' || fail "focus out did not move out ($inward, then $outward)"
  # Fast steps are larger than slow ones.
  awk -v s="$start" -v i="$inward" -v o="$outward" 'BEGIN { exit !(s - i > o - i) }' ||
    fail "the fast move in ($start to $inward) was not larger than the slow move out ($inward to $outward)"
  echo "the focuser went from $start in to $inward (fast) and out to $outward (slow)"
}

# Autofocus's timed moves: a focuser that moves by steps is sent the steps of
# the move's length at the rate indi.ini gives for that speed.
case_timedfocus() {
  start_server
  indi_setprop -p "$PORT" -t 5 "$FOCUSER.CONNECTION.CONNECT=On" >/dev/null
  waitfor "\"$FOCUSER.CONNECTION.CONNECT\"==1" 10 || fail "the focuser simulator did not connect"
  printf '%s\n' "$(setup_lines)" | run_program   # the link's settings, as the user sets them
  echo "focus_slow_steps_per_s=40" >>"$HVK_R4_ROOT/autosave/indi.ini"
  local start inward outward
  start=$(getn "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION" | cut -d= -f2)
  timeout 30 "$PROBE" focus in slow 2500 >"$WORK/probe.txt" 2>&1 || fail "the move in failed: $(cat "$WORK/probe.txt")"
  waitfor "\"$FOCUSER.ABS_FOCUS_POSITION._STATE\"<2" 20 || fail "the focuser did not finish its move in"
  inward=$(getn "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION" | cut -d= -f2)
  timeout 30 "$PROBE" focus out fast 1500 >"$WORK/probe.txt" 2>&1 || fail "the move out failed: $(cat "$WORK/probe.txt")"
  waitfor "\"$FOCUSER.ABS_FOCUS_POSITION._STATE\"<2" 20 || fail "the focuser did not finish its move out"
  outward=$(getn "$FOCUSER.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION" | cut -d= -f2)
  echo "timed moves: the focuser went from $start in to $inward (2.5 s slow) and out to $outward (1.5 s fast)"
  # 2.5 s at 40 steps a second in; 1.5 s at the default 1000 a second out.
  near "$(awk -v a="$start" -v b="$inward" 'BEGIN { print a - b }')" 100 0.5 ||
    fail "2.5 s in at 40 steps a second moved $start to $inward, not 100 steps"
  near "$(awk -v a="$outward" -v b="$inward" 'BEGIN { print a - b }')" 1500 0.5 ||
    fail "1.5 s out at 1000 steps a second moved $inward to $outward, not 1500 steps"
}

case_noserver() {
  # Nothing listens on the port: a box that names the server and the reason,
  # within a few seconds, and the program goes on (the dialog still answers).
  local t0 t1
  t0=$(date +%s%N)
  { setup_lines; cat <<LINES
command 24
dialog 18 type 101 42
dialog 18 click 103
dialog 18 read 117
dialog 18 click 2
LINES
  } | run_program
  t1=$(date +%s%N)
  grep '"event":"box"' "$WORK/out.jsonl" | grep -q "INDI server 127.0.0.1:$PORT: cannot connect: Connection refused" ||
    fail "no message naming the server and the reason"
  grep '"id":117' "$WORK/out.jsonl" | grep -q "Connection refused" || fail "Info from Scope does not say why"
  grep '"event":"dialog-close"' "$WORK/out.jsonl" | grep -q '"id":18' || fail "the program did not go on after the failure"
  local ms=$(( (t1 - t0) / 1000000 ))
  [ "$ms" -lt 8000 ] || fail "the failed connection took $ms ms"
  grep '"event":"box"' "$WORK/out.jsonl"
  echo "the whole run took $ms ms"
}

case_refused() {
  # A parked mount refuses a go-to: its own reason is in Info from Scope.
  start_server
  indi_setprop -p "$PORT" -t 5 "$MOUNT.CONNECTION.CONNECT=On" >/dev/null
  waitfor "\"$MOUNT.CONNECTION.CONNECT\"==1" 10 || fail "the mount simulator did not connect"
  indi_setprop -p "$PORT" -t 5 "$MOUNT.TELESCOPE_PARK.PARK=On" >/dev/null
  waitfor "\"$MOUNT.TELESCOPE_PARK.PARK\"==1 && \"$MOUNT.TELESCOPE_PARK._STATE\"==1" 90 || fail "the simulator did not park"
  { setup_lines; cat <<LINES
command 24
dialog 18 type 101 42
dialog 18 click 103
dialog 18 read 117
dialog 18 click 2
LINES
  } | run_program
  local info
  info=$(grep '"id":117' "$WORK/out.jsonl")
  echo "$info"
  echo "$info" | grep -q 'Go to M42 refused: ' || fail "Info from Scope does not say the go-to was refused"
  echo "$info" | grep -q 'the mount gave no reason' && fail "the mount's reason is missing"
  echo "$info" | grep -qi 'park' || fail "Info from Scope does not give the mount's reason (parked)"
}

case_stop() {
  # Stop ends a go-to on its way: the mount stays short of the target.
  start_server
  slew_home
  { setup_lines; cat <<LINES
command 24
dialog 18 type 112 15
dialog 18 type 113 0
dialog 18 type 114 -60
dialog 18 type 115 0
dialog 18 click 116
wait 1500
dialog 18 click 127
wait 1500
dialog 18 read 117
dialog 18 click 2
LINES
  } | run_program
  local state ra dec
  state=$(getn "$MOUNT.EQUATORIAL_EOD_COORD._STATE" | cut -d= -f2)
  [ "$state" != Busy ] && [ "$state" != 2 ] || fail "the mount is still slewing after Stop ($state)"
  ra=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.RA" | cut -d= -f2)
  dec=$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)
  near "$dec" -60 1 && fail "the mount reached the target in spite of Stop (RA $ra, Dec $dec)"
  sleep 1.5
  near "$(getn "$MOUNT.EQUATORIAL_EOD_COORD.DEC" | cut -d= -f2)" "$dec" 0.001 || fail "the mount went on after Stop"
  echo "stopped at RA $ra h, Dec $dec deg on the way to 15h, -60 deg"
}

case_nodevice() {
  # A mount name the server does not have: the message lists the devices it has.
  start_server
  { setup_lines | sed "s/^dialog 42 type 102 .*/dialog 42 type 102 No Such Mount/"; cat <<LINES
command 24
dialog 18 click 128
dialog 18 read 117
dialog 18 click 2
LINES
  } | run_program
  # As the transcript writes it, quotes escaped.
  local expected="INDI server 127.0.0.1:$PORT: no device "'\"No Such Mount\" (its devices: \"Focuser Simulator\", \"Telescope Simulator\")'
  grep '"event":"box"' "$WORK/out.jsonl" | grep -qF -- "$expected" ||
    fail "no message naming the missing device and the ones there are"
  grep '"event":"box"' "$WORK/out.jsonl"
}

case_dropped() {
  # The server stops while the program is connected: the next use of the mount
  # names the server and says the connection was lost, and the program goes on.
  start_server
  { setup_lines; cat <<LINES
command 24
dialog 18 type 112 5
dialog 18 type 113 30
dialog 18 type 114 20
dialog 18 type 115 0
dialog 18 click 116
wait 6000
dialog 18 click 128
dialog 18 read 117
dialog 18 read 129
dialog 18 click 2
LINES
  } >"$WORK/script.txt"
  timeout 90 "$PROGRAM" --headless --script "$WORK/script.txt" --camera sim --clock real >"$WORK/out.jsonl" 2>"$WORK/err.txt" &
  local program=$! i
  for i in $(seq 1 100); do
    grep -q '"event":"beep"' "$WORK/out.jsonl" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '"event":"beep"' "$WORK/out.jsonl" || fail "the go-to was not sent"
  kill "$SERVER"; wait "$SERVER" 2>/dev/null || true; SERVER=
  wait "$program" || fail "the program ended with $? after the server stopped"
  grep '"event":"box"' "$WORK/out.jsonl" | grep -q "INDI server 127.0.0.1:$PORT: the connection was lost" ||
    fail "no message that the connection to the server was lost"
  grep '"id":129' "$WORK/out.jsonl" | grep -q "No position from the mount" || fail "a position without a server"
  grep '"event":"box"' "$WORK/out.jsonl"
}

"case_$CASE"
echo "PASS: $CASE"
