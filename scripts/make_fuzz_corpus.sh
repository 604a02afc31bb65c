#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora (fuzz/corpus/TARGET/) with the
# program's own writers, through the generator fuzz/make_corpus.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC="$(pwd)"
BUILD_DIR="${HVK_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j "${HVK_JOBS:-2}" --target hvk_fuzz_corpus
SCRATCH="$(mktemp -d /tmp/hvk_corpus.XXXXXX)"
trap 'rm -rf "$SCRATCH"' EXIT
(cd "$SCRATCH" && HVK_R4_ROOT="$SCRATCH" TMPDIR="$SCRATCH" "$SRC/$BUILD_DIR/fuzz/hvk_fuzz_corpus" "$SRC/fuzz/corpus")
