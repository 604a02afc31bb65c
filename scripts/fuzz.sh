#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each for SECONDS (default
# 60) on a copy of its seed corpus in a scratch folder under /tmp, printing the
# executions per second. Inputs that crash are kept in the scratch folder;
# copy one into fuzz/corpus/TARGET/ once the fault is fixed, so that ./test
# replays it from then on.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET ...]
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"
RUN_SECONDS="${1:-60}"
[ $# -gt 0 ] && shift
ALL_TARGETS=(fits_load trial_load raw_image calibration display_bmp settings_file script lx200_handset)
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")
BUILD_DIR="${HVK_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${HVK_JOBS:-2}"

# clang with its libFuzzer and sanitizer runtimes: a trivial target must link.
fuzz_toolchain_works() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe ok=0
  probe="$(mktemp -d /tmp/hvk_fuzz_probe.XXXXXX)"
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1 || ok=1
  rm -rf "$probe"
  return $ok
}
if ! fuzz_toolchain_works; then
  echo "Installing: clang libclang-rt-dev"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
      echo "clang and its fuzzer runtime are missing and this user cannot install them" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends clang libclang-rt-dev
fi
scripts/deps.sh

LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$SRC")}"
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DHVK_FUZZ=ON -DHVK_WITH_TESTS=OFF -DHVK_WITH_QT=OFF \
  -DHVK_WITH_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" >/dev/null
BUILD_TARGETS=()
for t in "${TARGETS[@]}"; do BUILD_TARGETS+=(--target "fuzz_$t"); done
cmake --build "$BUILD_DIR" -j "$JOBS" "${BUILD_TARGETS[@]}"

SCRATCH="$(mktemp -d /tmp/hvk_fuzz_run.XXXXXX)"
echo "Scratch folder: $SCRATCH"
printf '\n%-14s %10s %12s %8s %s\n' target seconds "exec/s" corpus result
found=0
for t in "${TARGETS[@]}"; do
  dir="$SCRATCH/$t"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/root" "$dir/tmp"
  cp -r "fuzz/corpus/$t/." "$dir/corpus/"
  set +e
  (cd "$dir" && HVK_R4_ROOT="$dir/root" TMPDIR="$dir/tmp" \
     "$SRC/$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$RUN_SECONDS" -print_final_stats=1 \
     -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1)
  status=$?
  set -e
  runs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$dir/log" | tail -1)
  rate=$(awk '/^stat::average_exec_per_sec:/ {print $2}' "$dir/log" | tail -1)
  files=$(find "$dir/corpus" -type f | wc -l)
  result="clean, ${runs:-?} inputs"
  if [ $status -ne 0 ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
    result="FAULT (exit $status): see $dir/log and $dir/artifacts/"
    found=1
  fi
  printf '%-14s %10s %12s %8s %s\n' "$t" "$RUN_SECONDS" "${rate:-?}" "$files" "$result"
done
if [ $found -ne 0 ]; then
  echo "Faults found; the scratch folder $SCRATCH keeps the logs and the inputs." >&2
  exit 1
fi
rm -rf "$SCRATCH"
