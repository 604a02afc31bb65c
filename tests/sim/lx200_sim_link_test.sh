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

# Bad options: usage and status 2, nothing made.
for args in "" "--link" "--link $LINK --latitude 91" "--link $LINK --zone x" "--link $LINK --bogus"; do
  status=0
  # shellcheck disable=SC2086
  timeout 10 "$SIM" $args >/dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "'$args' gave status $status"
  if [ -e "$LINK" ] || [ -L "$LINK" ]; then fail "'$args' left a link"; fi
done
echo "PASS: link"
