#!/usr/bin/env bash
# hvk_lx200_sim under one of INDI's own LX200 drivers (indi-bin), driven by
# INDI's command-line clients, with the bytes exchanged compared to a stored
# transcript.
#
#   lx200_indi_test.sh SIM DRIVER PORT CASE DATA_DIR
#
# DRIVER is indi_lx200basic or indi_lx200generic; CASE is connect,
# connect_high, goto, below_horizon, abort or pulse. The transcript of the case is
# DATA_DIR/DRIVER.CASE.trace: the simulator's --trace log with what varies
# from run to run evened out (see normalise). HVK_LX200_UPDATE=1 writes it
# instead of comparing.
#
# The server listens on every address, so it only ever runs inside a private
# network namespace with nothing but the loopback interface; where no such
# namespace can be made, the test is skipped (exit 77) rather than run outside one.
set -euo pipefail

SIM=$1 DRIVER=$2 PORT=$3 CASE=$4 DATA=$5

# shellcheck source=../support/loopback_netns.sh
source "$(dirname "$0")/../support/loopback_netns.sh"
loopback_netns 120 "$@"

case "$DRIVER" in
  indi_lx200basic) DEV="LX200 Basic" ;;
  indi_lx200generic) DEV="Standard LX200" ;;
  *) echo "unknown driver $DRIVER" >&2; exit 2 ;;
esac

WORK=$(mktemp -d "/tmp/hvk_lx200_${CASE}.XXXXXX")
export HOME=$WORK                 # libindi keeps the driver's configuration under ~/.indi
LINK=$WORK/lx200
TRACE=$WORK/trace.txt
SERVER="" MOUNT=""
cleanup() {
  if [ -n "$SERVER" ]; then kill "$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; fi
  if [ -n "$MOUNT" ]; then kill "$MOUNT" 2>/dev/null || true; wait "$MOUNT" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- driver messages ---" >&2
  tail -20 "$WORK"/log/*.islog 2>/dev/null >&2 || true
  echo "--- trace ---" >&2
  tail -40 "$TRACE" >&2 2>/dev/null || true
  exit 1
}
setp() { indi_setprop -p "$PORT" -t 5 "$@" >/dev/null || fail "indi_setprop $*"; }
getp() { indi_getprop -p "$PORT" -t 5 -1 "$DEV.$1"; }
waitfor() { indi_eval -p "$PORT" -t "$2" -w "$1" >/dev/null 2>&1; }
# The mount's position as INDI shows it: hours and degrees.
position() { echo "$(getp EQUATORIAL_EOD_COORD.RA) $(getp EQUATORIAL_EOD_COORD.DEC)"; }
# Is "a b" within tol of "c d"? (hours and degrees; the RA difference in degrees of arc at DEC d)
near() {
  awk -v p="$1" -v q="$2" -v tol="$3" 'BEGIN {
    split(p, a, " "); split(q, b, " ")
    dra = a[1] - b[1]; if (dra > 12) dra -= 24; if (dra < -12) dra += 24
    dra *= 15 * cos(b[2] * 3.14159265358979 / 180)
    exit !(dra * dra + (a[2] - b[2]) ^ 2 <= tol * tol) }'
}

# The mount: a site at 52 degrees north with sidereal time 0 at the start, so
# what is above the horizon does not depend on the day the test runs.
SIM_ARGS=(--link "$LINK" --trace "$TRACE" --latitude 52 --longitude 0 --lst 0)
# connect_high: the mount starts in high precision, so the driver has no need to switch.
[ "$CASE" = connect_high ] && SIM_ARGS+=(--high-precision)
"$SIM" "${SIM_ARGS[@]}" >"$WORK/mount.txt" 2>&1 &
MOUNT=$!
for _ in $(seq 1 50); do [ -L "$LINK" ] && break; sleep 0.1; done
[ -L "$LINK" ] || fail "hvk_lx200_sim made no link at $LINK: $(cat "$WORK/mount.txt")"

mkdir -p "$WORK/log"
indiserver -p "$PORT" -u "$WORK/indiserver.sock" -r 0 -l "$WORK/log" "$DRIVER" >"$WORK/server.txt" 2>&1 &
SERVER=$!
for _ in $(seq 1 50); do
  indi_getprop -p "$PORT" -t 1 "$DEV.CONNECTION.CONNECT" >/dev/null 2>&1 && break
  sleep 0.1
done

connect() {
  setp "$DEV.DEVICE_PORT.PORT=$LINK"
  setp "$DEV.CONNECTION.CONNECT=On"
  waitfor "\"$DEV.CONNECTION.CONNECT\"==1 && \"$DEV.CONNECTION._STATE\"==1" 15 || fail "the driver did not connect"
  # The first poll of the position replaces the driver's zeros.
  waitfor "\"$DEV.EQUATORIAL_EOD_COORD.DEC\">1" 10 || fail "no position after connecting"
}

disconnect() {
  setp "$DEV.CONNECTION.DISCONNECT=On"
  waitfor "\"$DEV.CONNECTION.DISCONNECT\"==1" 10 || fail "the driver did not disconnect"
}

# Evens out what varies from run to run: the clock's answers, the
# positions read while the mount moves and how often the driver polled.
normalise() {
  awk -F '\t' -f "$(dirname "$0")/lx200_trace_normalise.awk" "$1"
}

check_transcript() {
  local stored="$DATA/${DRIVER#indi_}.$CASE.trace"
  normalise "$TRACE" >"$WORK/normalised.trace"
  if [ -n "${HVK_LX200_UPDATE:-}" ]; then
    mkdir -p "$DATA"
    cp "$WORK/normalised.trace" "$stored"
    echo "wrote $stored"
  elif ! diff -u "$stored" "$WORK/normalised.trace"; then
    fail "the exchange differs from $stored"
  fi
}

# Waits until the position property is Busy (a go-to under way), then until it
# is Ok, sampling the position meanwhile; prints the samples, one a line.
follow_goto() {
  local st
  waitfor "\"$DEV.EQUATORIAL_EOD_COORD._STATE\"==2" 5 || fail "the go-to did not start (Busy)"
  for _ in $(seq 1 60); do
    st=$(getp EQUATORIAL_EOD_COORD._STATE)
    position
    [ "$st" = Ok ] && return 0
    sleep 0.5
  done
  fail "the go-to did not end Ok"
}

# Degrees of arc from "a b" to "c d" (hours, degrees).
separation() {
  awk -v p="$1" -v q="$2" 'BEGIN {
    split(p, a, " "); split(q, b, " "); k = 3.14159265358979 / 180
    c = sin(a[2] * k) * sin(b[2] * k) + cos(a[2] * k) * cos(b[2] * k) * cos((a[1] - b[1]) * 15 * k)
    if (c > 1) c = 1; if (c < -1) c = -1
    printf "%.4f\n", atan2(sqrt(1 - c * c), c) / k }'
}

START="0 40"   # where the mount points when it starts

case_connect() {
  connect
  local at
  at=$(position)
  near "$at" "$START" 0.01 || fail "the mount is at $at, not at RA 0h Dec +40 where it starts"
  disconnect
}

case_connect_high() { case_connect; }

# A go-to of 29 degrees at 4 degrees a second: Busy for about 7 s, the position
# moving towards the target on the way, and Ok at the target.
case_goto() {
  connect
  local target="2.5 60" samples between=0 line
  setp "$DEV.ON_COORD_SET.TRACK=On"
  setp "$DEV.EQUATORIAL_EOD_COORD.RA;DEC=2.5;60"
  samples=$(follow_goto)
  while read -r line; do
    local from to
    from=$(separation "$line" "$START"); to=$(separation "$line" "$target")
    awk -v a="$from" -v b="$to" 'BEGIN {exit !(a > 1 && b > 1)}' && between=$((between + 1))
  done <<<"$samples"
  [ "$between" -ge 2 ] || fail "fewer than two positions on the way: $samples"
  near "$(position)" "$target" 0.01 || fail "the go-to ended at $(position), not at $target"
  disconnect
}

# RA 12h Dec -60 never rises at 52 degrees north: the mount refuses, the
# driver says why, and the mount stays where it was.
case_below_horizon() {
  connect
  setp "$DEV.ON_COORD_SET.TRACK=On"
  setp "$DEV.EQUATORIAL_EOD_COORD.RA;DEC=12;-60"
  waitfor "\"$DEV.EQUATORIAL_EOD_COORD._STATE\"==3" 5 || fail "the go-to below the horizon was not refused (Alert)"
  grep -q "Object Below Horizon" "$TRACE" || fail "the mount did not answer 'Object Below Horizon'"
  sleep 1.5
  near "$(position)" "$START" 0.01 || fail "the mount moved to $(position) after refusing"
}

# A go-to of 44 degrees stopped after about three seconds: the mount stays
# where it had got to, part of the way.
case_abort() {
  connect
  local target="22 10" at later
  setp "$DEV.ON_COORD_SET.TRACK=On"
  setp "$DEV.EQUATORIAL_EOD_COORD.RA;DEC=22;10"
  waitfor "\"$DEV.EQUATORIAL_EOD_COORD._STATE\"==2" 5 || fail "the go-to did not start (Busy)"
  sleep 3
  setp "$DEV.TELESCOPE_ABORT_MOTION.ABORT=On"
  waitfor "\"$DEV.EQUATORIAL_EOD_COORD._STATE\"!=2" 5 || fail "the go-to was still Busy after the abort"
  sleep 1.5
  at=$(position)
  sleep 2
  later=$(position)
  near "$later" "$at" 0.001 || fail "the mount went on from $at to $later after the abort"
  awk -v a="$(separation "$at" "$START")" -v b="$(separation "$at" "$target")" 'BEGIN {exit !(a > 4 && b > 4)}' ||
    fail "the aborted go-to stopped at $at, not part of the way"
}

# Guide pulses by the handset's own command (":Mg") at 7.5" a second, each
# checked by where the mount ends up: seconds of right ascension and arc
# seconds of declination from the start. The declination gears start engaged
# for south motion, so the first pulse north first takes up 2 pixels (5") of
# backlash. The handset answers to the whole second.
case_pulse() {
  connect
  local at
  setp "$DEV.Use Pulse Cmd.On=On"
  local ok
  while read -r prop element ms ra_s dec_as; do
    setp "$DEV.$prop.$element=$ms"
    # The driver polls the position once a second: a poll after the pulse's end
    # is due within 1.2 s of it, later when the machine is busy.
    sleep "$(awk -v m="$ms" 'BEGIN {print m / 1000 + 1.2}')"
    for _ in $(seq 1 12); do
      at=$(position)
      ok=0
      awk -v p="$at" -v ra="$ra_s" -v de="$dec_as" 'BEGIN {
        split(p, a, " "); r = a[1] * 3600; if (r > 43200) r -= 86400; d = (a[2] - 40) * 3600
        exit !(r - ra <= 0.6 && ra - r <= 0.6 && d - de <= 0.6 && de - d <= 0.6) }' && ok=1
      [ $ok = 1 ] && break
      sleep 0.5
    done
    [ $ok = 1 ] || fail "after the $element pulse of $ms ms the mount is at $at, not ${ra_s}s ${dec_as}\" from the start"
    [ "$(getp "$prop._STATE")" != Busy ] || fail "the $element pulse is still Busy"
  done <<'TABLE'
TELESCOPE_TIMED_GUIDE_NS TIMED_GUIDE_S 1200 0 -9
TELESCOPE_TIMED_GUIDE_NS TIMED_GUIDE_N 2000 0 1
TELESCOPE_TIMED_GUIDE_WE TIMED_GUIDE_E 9000 5.874 1
TELESCOPE_TIMED_GUIDE_WE TIMED_GUIDE_W 6000 1.958 1
TABLE
  grep -q ":Mgs1200#" "$TRACE" || fail "the driver did not send the pulse command"
}

"case_$CASE"
# The trace is written as each exchange ends; the driver has let go of the port.
kill "$SERVER"; wait "$SERVER" 2>/dev/null || true; SERVER=
check_transcript
echo "PASS: $DRIVER $CASE"
