#!/usr/bin/env bash
# Installs what is missing, builds quorvale and every test into build-test/ with the sanitizers, and
# runs every test. (build/ is the play build of tools/run.sh, build-release/ the benchmarks'.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-dependencies.sh test
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)"
ctest --preset test -j"$(nproc)"
