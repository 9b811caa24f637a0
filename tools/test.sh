#!/usr/bin/env bash
# Installs what is missing, builds quorvale and every test into build-test/ with the sanitizers, and
# runs every test. (build/ is the play build of tools/run.sh, build-release/ the benchmarks'.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-dependencies.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVALE_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
