#!/usr/bin/env bash
# Installs what is missing, builds the web page into build/web/ (index.html with quorvale.js and
# quorvale.wasm, and the single-file quorvale.html) and serves build/web/ on 127.0.0.1.
#   bash tools/run-web.sh [PORT]     (8080 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
# A port that cannot be is said before the build, which takes a while on the first run.
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "run-web: \"$port\" is no port (a number from 1 to 65535); choose another: bash tools/run-web.sh PORT" >&2
  exit 2
fi
bash tools/install-dependencies.sh web
cmake --preset web >/dev/null
# The build's own lines show how far it has come: from nothing it takes a while (the play build's
# libraries, then the page with clang for wasm32 and wasm-opt), afterwards only what changed.
echo "run-web: building the page into build/web/"
cmake --build --preset web -j"$(nproc)"
echo "run-web: built; build/web/quorvale.html also plays opened from a file"
# Last, the address to open.
exec node tools/web_server.js build/web "$port"
