#!/usr/bin/env bash
# Runs one of the fuzzers in tests/fuzz (libFuzzer, address and undefined-behaviour sanitizers, built
# with clang 19 by the build's fuzzers target): fuzz.sh TARGET RUNS [SECONDS]; RUNS 0 runs until
# SECONDS have passed. TARGET is screen_decoder, key_decoder, key_script, telnet_line or caller_input.
# FUZZ_BUILD: the build folder (build-test, configured with its preset when missing); the fuzzers are
# built first unless FUZZ_BUILT is set (as CTest sets it). FUZZ_WORK: where the corpus and any crash go.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh screen_decoder|key_decoder|key_script|telnet_line|caller_input RUNS [SECONDS]}
runs=${2:-20000}
seconds=${3:-0}
case "$target" in
  screen_decoder) maxLength=4096 ;;
  key_decoder | key_script) maxLength=1024 ;;
  telnet_line | caller_input) maxLength=16384 ;;
  *) echo "fuzz: no fuzzer named '$target' (screen_decoder, key_decoder, key_script, telnet_line, caller_input)" >&2; exit 2 ;;
esac
build=${FUZZ_BUILD:-build-test}
if [ -z "${FUZZ_BUILT:-}" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake --preset test >/dev/null
  cmake --build "$build" --target fuzzers >/dev/null
fi
fuzzer="$build/fuzz/${target}_fuzz"
if [ ! -x "$fuzzer" ]; then
  echo "fuzz: no $fuzzer: the fuzzers need clang 19 with libFuzzer (Debian's clang-19 and libclang-rt-19-dev;" \
       "bash tools/install-dependencies.sh), see QUORVALE_FUZZERS in $build" >&2
  exit 1
fi
work=${FUZZ_WORK:-$build/fuzz}
corpus="$work/${target}_corpus"
mkdir -p "$corpus"
options=(-artifact_prefix="$work/${target}_" -timeout=5 -max_len="$maxLength" -seed=1)
[ "$seconds" -gt 0 ] && options+=(-max_total_time="$seconds")
[ "$runs" -eq 0 ] && runs=-1
[ -f "tests/fuzz/${target}.dict" ] && options+=(-dict="tests/fuzz/${target}.dict")
seeds=()
[ -d "tests/fuzz/${target}_seeds" ] && seeds=("tests/fuzz/${target}_seeds")
"$fuzzer" -runs="$runs" "${options[@]}" "$corpus" "${seeds[@]}"
