#!/usr/bin/env bash
# The web page's figures (sizes, load to first picture, the tab's CPU in the status cycle).
#   bash bench/web/page_figures.sh [BUILD_DIR] [SECONDS]   (default build-release, 20 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}
cmake --build "$build" --target web_page >/dev/null
exec node bench/web/page_figures.js "$build/web" "${2:-20}"
