#!/usr/bin/env bash
# Measures the INDI driver on the simulated camera (not a test):
#  - the time from the end of a full frame's readout to the client holding the
#    FITS file (bench/indi_latency, a libindi client), and
#  - the driver's CPU while a long exposure waits (from /proc, over 20 s).
# indiserver runs inside a private network namespace with only loopback.
# Usage: scripts/indi_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-$(dirname "$0")/../build}")
if [ -z "${HVK_INDI_IN_NETNS:-}" ]; then
  exec unshare -n env HVK_INDI_IN_NETNS=1 timeout 300 bash "$0" "$build"
fi
ip link set lo up
work=$(mktemp -d /tmp/hvk_indi_bench.XXXXXX)
export HOME=$work HVK_R4_ROOT=$work/data HVK_R4_CAMERA=sim
port=17700
indiserver -p $port -u "${HVK_BENCH_SOCKET:-$work/sock}" -r 0 "$build/indi_hvk_ccd" >"$work/server.txt" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

"$build/bench/indi_latency" $port ${HVK_BENCH_FRAMES:-8} 1

# CPU of the driver while a 40 s exposure waits.
driver=$(pgrep -P $server -x indi_hvk_ccd)
ticks() { awk '{print $14 + $15}' /proc/$driver/stat; }
indi_setprop -p $port "HVK CCD.CCD_EXPOSURE.CCD_EXPOSURE_VALUE=40"
sleep 3
t0=$(ticks); s0=$(date +%s.%N)
sleep 20
t1=$(ticks); s1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$s0" -v b="$s1" 'BEGIN {
  printf "driver CPU while the exposure waits: %d ticks in %.1f s = %.2f %% of one core\n", t, b - a, 100 * t / hz / (b - a) }'
indi_setprop -p $port "HVK CCD.CCD_ABORT_EXPOSURE.ABORT=On"
