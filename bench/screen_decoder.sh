#!/usr/bin/env bash
# The decoder's speed (decoded bytes per second, release build) and a longer fuzz (default 60 s).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target bench_screen_decoder >/dev/null
build-release/bench/bench_screen_decoder
FUZZ_BUILD=build-release tools/fuzz_screen_decoder.sh 0 "${1:-60}" 2>&1 | tail -n 1
