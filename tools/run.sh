#!/usr/bin/env bash
# Installs what is missing, builds what playing needs into build/ (release, no tests) and plays the
# advertisement: in a window where there is a display, else in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-dependencies.sh play
cmake --preset play >/dev/null
# Live when there is a terminal or a display; otherwise headless: the whole run in fast-forward, the
# characters of the page it leaves printed (tools/print_last_page.sh). Only the program that plays
# is built, so that a first run plays as soon as it can (`cmake --build --preset play` builds
# everything, the capture tool included).
if [ -t 1 ] || [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cmake --build --preset play --target quorvale -j"$(nproc)"
  exec build/quorvale "$@"
fi
cmake --build --preset play --target quorvale-capture -j"$(nproc)"
exec bash tools/print_last_page.sh build/quorvale-capture
