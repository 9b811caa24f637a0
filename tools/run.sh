#!/usr/bin/env bash
# Installs what is missing, builds what playing needs into build/ (release, no tests) and plays the
# advertisement: in a window where there is a display, else in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-dependencies.sh play
cmake --preset play >/dev/null
cmake --build --preset play -j"$(nproc)"
# Live when there is a terminal or a display; otherwise headless: the whole run in fast-forward, the
# page it leaves printed as text.
if [ -t 1 ] || [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/quorvale "$@"
fi
build/quorvale-capture --keys "10s x" --text exit=-
