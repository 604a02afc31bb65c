#!/usr/bin/env bash
# Builds and runs the speed benchmarks and the soak runs.
#   scripts/bench.sh [--soak-only] [hvk_soak options, e.g. --exposure-hours 48 --focus-hours 1]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BUILD_DIR="${HVK_BUILD_DIR:-build}"
if [ "${1:-}" = "--soak-only" ]; then shift; else "$BUILD_DIR/hvk_bench"; fi
"$BUILD_DIR/hvk_soak" "$@"
