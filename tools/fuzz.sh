#!/usr/bin/env bash
# Builds one of the fuzzers in tests/fuzz with clang (libFuzzer, address and undefined-behaviour
# sanitizers) and runs it: fuzz.sh TARGET RUNS [SECONDS]; RUNS 0 runs until SECONDS have passed.
# TARGET is screen_decoder, key_decoder or key_script.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh screen_decoder|key_decoder|key_script RUNS [SECONDS]}
runs=${2:-20000}
seconds=${3:-0}
case "$target" in
  screen_decoder) sources=(tests/support/text_memory_only.cpp images/unpack_screen_image.cpp) maxLength=4096 ;;
  key_decoder) sources=(host/terminal/key_decoder.cpp host/common/cp437.cpp host/common/utf8.cpp
                        host/common/key_names.cpp host/common/pc_keyboard.cpp) maxLength=1024 ;;
  key_script) sources=(host/common/key_script.cpp host/common/durations.cpp host/common/key_names.cpp
                       host/common/time_of_day.cpp) maxLength=1024 ;;
  *) echo "fuzz: no fuzzer named '$target' (screen_decoder, key_decoder, key_script)" >&2; exit 2 ;;
esac
clang=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "fuzz: clang++ is missing (install clang-14 and libclang-rt-14-dev)" >&2
  exit 1
fi
work=${FUZZ_WORK:-build/fuzz}
corpus="$work/${target}_corpus"
mkdir -p "$corpus"
"$clang" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  "tests/fuzz/${target}_fuzz.cpp" "${sources[@]}" -o "$work/${target}_fuzz"
options=(-artifact_prefix="$work/${target}_" -timeout=5 -max_len="$maxLength" -seed=1)
[ "$seconds" -gt 0 ] && options+=(-max_total_time="$seconds")
[ "$runs" -eq 0 ] && runs=-1
[ -f "tests/fuzz/${target}.dict" ] && options+=(-dict="tests/fuzz/${target}.dict")
seeds=()
[ -d "tests/fuzz/${target}_seeds" ] && seeds=("tests/fuzz/${target}_seeds")
"$work/${target}_fuzz" -runs="$runs" "${options[@]}" "$corpus" "${seeds[@]}"
