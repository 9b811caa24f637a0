#!/usr/bin/env bash
# Builds the decoder's fuzzer with clang (libFuzzer, address and undefined-behaviour sanitizers) and
# runs it: fuzz_screen_decoder.sh RUNS [SECONDS]; RUNS 0 runs until SECONDS have passed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
seconds=${2:-0}
clang=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "fuzz_screen_decoder: clang++ is missing (install clang-14 and libclang-rt-14-dev)" >&2
  exit 1
fi
work=${FUZZ_WORK:-build/fuzz}
mkdir -p "$work/corpus"
"$clang" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  tests/fuzz/screen_decoder_fuzz.cpp tests/support/text_memory_only.cpp images/unpack_screen_image.cpp \
  -o "$work/screen_decoder_fuzz"
limit=()
[ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
[ "$runs" -eq 0 ] && runs=-1
"$work/screen_decoder_fuzz" -artifact_prefix="$work/" -runs="$runs" "${limit[@]}" -timeout=5 -max_len=4096 -seed=1 "$work/corpus"
