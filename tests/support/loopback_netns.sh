# Sourced by the tests that start a server (indiserver listens on every
# address): loopback_netns SECONDS "$@" runs the calling script again inside a
# private network namespace with only the loopback interface up, bounded by
# SECONDS, and returns inside it. Where no such namespace can be made the test
# is skipped (exit 77); a namespace with any other interface up fails it.
loopback_netns() {
  local limit=$1
  shift
  if [ -z "${HVK_IN_LOOPBACK_NETNS:-}" ]; then
    if ! unshare -n true 2>/dev/null; then
      echo "SKIPPED: a private network namespace cannot be made here (unshare -n is not permitted);" \
           "indiserver is never started outside one"
      exit 77
    fi
    exec unshare -n env HVK_IN_LOOPBACK_NETNS=1 timeout "$limit" bash "$0" "$@"
  fi
  ip link set lo up
  if ip -o link show up | grep -v ': lo:' | grep -q .; then
    echo "FAIL: the namespace has more than the loopback interface up" >&2
    exit 1
  fi
}
