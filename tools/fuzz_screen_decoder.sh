#!/usr/bin/env bash
# The screen decoder's fuzzer: fuzz_screen_decoder.sh RUNS [SECONDS] (see fuzz.sh).
exec "$(dirname "$0")/fuzz.sh" screen_decoder "$@"
