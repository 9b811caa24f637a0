#!/usr/bin/env bash
# Installs what is missing, builds quorvale and plays the advertisement.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVALE_SANITIZE=OFF >/dev/null
cmake --build build -j"$(nproc)"
# Live in this terminal when there is one; otherwise headless: the whole run in fast-forward, the
# page it leaves printed as text.
if [ -t 1 ]; then
  exec build/quorvale "$@"
fi
build/quorvale-capture --keys "10s x" --text exit=-
