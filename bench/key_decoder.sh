#!/usr/bin/env bash
# The key decoder's size (its source's lines, and the code and data its object holds in the
# release build) and its speed in bytes decoded per second (bench_key_decoder, release build).
# Arguments go to Google Benchmark (--benchmark_repetitions=5, say).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j3 --target bench_key_decoder >/dev/null
for file in host/terminal_protocol/key_decoder.* host/terminal_protocol/key_sequences.*; do
  echo "$(wc -l <"$file") lines  $file"
done
objects=$(find build-release/host/CMakeFiles/terminal_protocol.dir/terminal_protocol \( -name "key_decoder.cpp.o" -o -name "key_sequences.cpp.o" \) | sort)
size $objects
build-release/bench/bench_key_decoder "$@"
