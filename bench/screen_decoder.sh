#!/usr/bin/env bash
# The decoder's speed (decoded bytes per second, release build) and a longer fuzz (default 60 s).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target bench_screen_decoder >/dev/null
build-release/bench/bench_screen_decoder
FUZZ_WORK=build-release/fuzz tools/fuzz_screen_decoder.sh 0 "${1:-60}" 2>&1 | tail -n 1
