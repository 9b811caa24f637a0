#!/usr/bin/env bash
# How long tools/test.sh takes on two cores once its tools are installed: the test build from
# nothing, then the tests themselves, each timed on its own (`taskset -c 0,1`, so nproc says 2 and
# both run with -j2 as the script runs them). This checkout is cloned into FOLDER, with its .deps/
# copied and the SyncTERM that the checkout's own build found, so that every test runs.
#   bash bench/install/two_cores.sh FOLDER
set -euo pipefail
folder=${1:?usage: two_cores.sh FOLDER}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ ! -e "$folder" ] || { echo "two_cores: $folder is there already; name a new folder" >&2; exit 1; }
git clone -q "$source_dir" "$folder"
[ -d "$source_dir/.deps" ] && cp -a "$source_dir/.deps" "$folder/"
cd "$folder"
bash tools/install-dependencies.sh test >/dev/null
syncterm=$(find_syncterm() { command -v syncterm || ls "$source_dir/../shared/tools/syncterm/syncterm" 2>/dev/null || true; }; find_syncterm)
on_two() { taskset -c 0,1 "$@"; }
start=$(date +%s.%N)
on_two cmake --preset test ${syncterm:+-DSYNCTERM_PROGRAM="$syncterm"} >/dev/null
on_two cmake --build --preset test -j2 >/dev/null
build_s=$(echo "$(date +%s.%N) - $start" | bc)
start=$(date +%s.%N)
status=0
on_two ctest --preset test -j2 >ctest.log 2>&1 || status=$?
tests_s=$(echo "$(date +%s.%N) - $start" | bc)
printf 'the test build on two cores: %.0f s\n' "$build_s"
printf 'its tests on two cores: %.0f s (%s)\n' "$tests_s" "$(grep -E 'tests passed|tests failed' ctest.log | tail -1)"
[ "$status" -eq 0 ] || grep -A30 'The following tests FAILED' ctest.log
exit "$status"
