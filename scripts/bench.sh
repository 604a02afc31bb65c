#!/usr/bin/env bash
# Builds and runs the speed benchmarks and the soak runs.
#   scripts/bench.sh [--soak-only] [hvk_soak options, e.g. --exposure-hours 48 --focus-hours 1]
# The processing benchmarks (bench/process_bench) also time OpenCV's nearest
# operations; OpenCV is installed for them when it is missing. Only that
# benchmark program links it: the program and the tests never do.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! dpkg-query -W -f='${Status}' libopencv-imgproc-dev 2>/dev/null | grep -q 'install ok installed'; then
  echo "Installing OpenCV for the processing benchmarks"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends libopencv-imgproc-dev
fi
scripts/build.sh
BUILD_DIR="${HVK_BUILD_DIR:-build}"
if [ "${1:-}" = "--soak-only" ]; then shift; else
  "$BUILD_DIR/hvk_bench"
  "$BUILD_DIR/bench/process_bench"
fi
"$BUILD_DIR/hvk_soak" "$@"
