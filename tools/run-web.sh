#!/usr/bin/env bash
# Installs what is missing, builds the web page into build/web/ (index.html with quorvale.js and
# quorvale.wasm, and the single-file quorvale.html) and serves build/web/ on 127.0.0.1.
#   bash tools/run-web.sh [PORT]     (8080 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
bash tools/install-dependencies.sh
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)" >/dev/null
echo "quorvale: build/web/quorvale.html also plays opened from a file"
exec node tools/web_server.js build/web "$port"
