#!/usr/bin/env bash
# hvk_lx200_sim's link: it answers through it, takes only an absent path or a
# stale link of its own, and removes its link when it is ended by SIGTERM or
# SIGINT.
#
#   lx200_sim_link_test.sh SIM
set -euo pipefail
SIM=$1
WORK=$(mktemp -d /tmp/hvk_lx200_link.XXXXXX)
LINK=$WORK/mount
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts the mount on $LINK with extra options; sets MOUNT to its process id.
start() {
  timeout 60 "$SIM" --link "$LINK" "$@" >"$WORK/out.txt" 2>&1 &
  MOUNT=$!
  PIDS+=("$MOUNT")
  for _ in $(seq 1 50); do
    grep -q 'linked at' "$WORK/out.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the mount did not start: $(cat "$WORK/out.txt")"
}

# Sends $1 (printf format) through the link and prints the $2 bytes answered.
ask() {
  local answer=
  exec 3<>"$LINK"
  # $1 is a format: it carries the octal escapes of control bytes.
  # shellcheck disable=SC2059
  printf "$1" >&3
  read -r -t 3 -N "$2" -u 3 answer || true
  exec 3<&-
  printf '%s' "$answer"
}

# Ends the mount with signal $1 and checks it left nothing behind.
stop_with() {
  kill "-$1" "$MOUNT"
  local status=0
  wait "$MOUNT" || status=$?
  [ "$status" = 0 ] || fail "the mount ended with status $status after SIG$1"
  if [ -e "$LINK" ] || [ -L "$LINK" ]; then fail "the link is still there after SIG$1"; fi
}

# Refused: the path holds something else, which stays as it was.
echo keep >"$LINK"
status=0
timeout 10 "$SIM" --link "$LINK" >"$WORK/refused.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a file at the link path gave status $status"
grep -q "not replaced" "$WORK/refused.txt" || fail "no reason given: $(cat "$WORK/refused.txt")"
[ "$(cat "$LINK")" = keep ] || fail "the file at the link path was changed"
rm "$LINK"

# Answers through the link; SIGTERM ends it and removes the link.
start
[ -L "$LINK" ] || fail "no link at $LINK"
[ "$(ask '\006' 1)" = P ] || fail "the acknowledge byte was not answered P"
[ "$(ask ':GR#:GD#' 15)" = "00:00.0#+40*00#" ] || fail "the position was not answered"

# A second mount on the same path is refused while the first runs.
status=0
timeout 10 "$SIM" --link "$LINK" >"$WORK/second.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a second mount on a live link gave status $status"
[ "$(ask '\006' 1)" = P ] || fail "the first mount no longer answers after the second was refused"
stop_with TERM

# A stale link (its terminal gone) is taken over; SIGINT ends the mount.
ln -s /dev/pts/987654 "$LINK"
start --alt-az --high-precision
[ "$(readlink "$LINK")" != /dev/pts/987654 ] || fail "the stale link was not replaced"
[ "$(ask '\006:GD#' 11)" = "A+40*00'00#" ] || fail "the alt-az, high-precision mount answered otherwise"
stop_with INT

# The clock: local time and date in the zone from the computer's clock, and the
# sidereal time from them and the longitude (15 degrees east: an hour ahead
# of Greenwich), each within two seconds of what this script works out.
start --longitude 15 --zone 2
answer=$(ask ':GL#:GC#:GS#' 27)
now=$(date +%s)
IFS='#' read -r local_time local_date sidereal <<<"$answer"
seconds() { awk -v t="$1" 'BEGIN {split(t, a, ":"); print a[1] * 3600 + a[2] * 60 + a[3]}'; }
# Seconds from $2 to $1 on a 24-hour dial, between -43200 and 43200.
apart() { awk -v a="$1" -v b="$2" 'BEGIN {d = (a - b) % 86400; if (d > 43200) d -= 86400; if (d < -43200) d += 86400; print (d < 0 ? -d : d)}'; }
want_local=$(date -u -d "@$((now + 7200))" +%H:%M:%S)
[ "$(apart "$(seconds "$local_time")" "$(seconds "$want_local")")" -le 2 ] ||
  fail "local time $local_time, the clock says $want_local"
[ "$local_date" = "$(date -u -d "@$((now + 7200))" +%m/%d/%y)" ] || [ "$local_time" \< 00:00:03 ] ||
  fail "local date $local_date"
want_lst=$(awk -v t="$now" 'BEGIN {h = 18.697374558 + 24.06570982441908 * ((t - 946728000) / 86400) + 1
  h = h - 24 * int(h / 24); printf "%d\n", h * 3600}')
[ "$(apart "$(seconds "$sidereal")" "$want_lst")" -le 2 ] || fail "sidereal time $sidereal, worked out $want_lst s"
stop_with TERM

# Bad options: usage and status 2, nothing made.
for args in "" "--link" "--link $LINK --latitude 91" "--link $LINK --zone x" "--link $LINK --bogus"; do
  status=0
  # shellcheck disable=SC2086
  timeout 10 "$SIM" $args >/dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "'$args' gave status $status"
  if [ -e "$LINK" ] || [ -L "$LINK" ]; then fail "'$args' left a link"; fi
done
echo "PASS: link"
