#!/usr/bin/env bash
# Builds quorvale.com (anew where a source changed) and plays it in DOSBox, in a window: a plain VGA (9-dot text
# cells, as the program wants them), a 386 at a fixed speed for steady timing, the PC speaker on.
# The window shows the picture at twice its size, every dot a sharp 2x2 block, where the desktop has
# room for that. DOSBox 0.74 takes every text mode's dots for square ones (its aspect setting leaves
# text alone), so VGA's 720x400 shows at 1440x800, not at a monitor's 4:3. DOSBox's own messages
# (its banner, ALSA's complaints where there is no sound card) go to dosbox.log in the build folder.
# DOSBox stays at its prompt when the advertisement has ended; `exit` (or closing the window) ends it.
#   bash tools/run-dosbox.sh [--cycles N] [--adapter vga|ega|cga|mda] [--build DIR]
# --build: the .COM of that build folder, built there, with nothing installed or configured;
# without it, build/ as tools/run.sh sets it up.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
cycles=20000
machine=vgaonly
picture=720x400  # the card's text page in dots
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cycles) cycles=${2:?--cycles needs a number}; shift 2 ;;
    --adapter)
      case "${2:-}" in
        vga) machine=vgaonly picture=720x400 ;; ega) machine=ega picture=640x350 ;;
        cga) machine=cga picture=640x200 ;; mda) machine=hercules picture=720x350 ;;
        *) echo "run-dosbox: --adapter takes vga, ega, cga or mda" >&2; exit 2 ;;
      esac
      shift 2 ;;
    --build)
      build=${2:?--build needs a build folder}
      case $build in /*) ;; *) build=$caller/$build ;; esac
      shift 2 ;;
    *) echo "usage: run-dosbox.sh [--cycles N] [--adapter vga|ega|cga|mda] [--build DIR]" >&2; exit 2 ;;
  esac
done

[ -n "$build" ] || bash tools/install-dependencies.sh dos
dosbox=${QUORVALE_DOSBOX:-$(command -v dosbox || true)}
if [ -z "$dosbox" ]; then
  echo "run-dosbox: DOSBox is not installed (apt-get install dosbox, or bash tools/install-dependencies.sh)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run-dosbox: no display to open DOSBox's window on (DISPLAY is not set); headless, the DOS build runs" >&2
  echo "  in build-test/tests/quorvale-dosbox (the capture tool's options, text pages out)" >&2
  exit 1
fi
# build/ as tools/run.sh sets it up; the .COM is built on every start, so that a changed source is
# what plays (with nothing changed that costs a moment).
if [ -z "$build" ]; then
  build=build
  [ -f build/CMakeCache.txt ] || cmake --preset play >/dev/null
fi
cmake --build "$build" --target quorvale_dos -j"$(nproc)"

# Twice the picture where the desktop has room for it and its title bar, else the picture's own size.
width=${picture%x*} height=${picture#*x} scale=2
if desktop=$(xdotool getdisplaygeometry 2>/dev/null); then
  read -r desktop_width desktop_height <<<"$desktop"
  if [ "$desktop_width" -lt $((2 * width)) ] || [ "$desktop_height" -lt $((2 * height + 64)) ]; then scale=1; fi
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$build/quorvale.com" "$folder/QUORVALE.COM"
# openglnb: a window of windowresolution's size, scaled there without smoothing (the surface output
# shows the picture at its own size, whatever the scaler and windowresolution say).
cat >"$folder/dosbox.conf" <<CONF
[sdl]
output=openglnb
windowresolution=$((scale * width))x$((scale * height))
[dosbox]
machine=$machine
memsize=16
[render]
scaler=none
[cpu]
core=normal
cputype=386
cycles=fixed $cycles
[speaker]
pcspeaker=true
[autoexec]
mount c "$folder"
c:
QUORVALE.COM
CONF
log=$build/dosbox.log
echo "run-dosbox: DOSBox's own messages go to $log"
status=0
# A line at a time, so that the log holds what DOSBox said however it ends.
stdbuf -oL "$dosbox" -conf "$folder/dosbox.conf" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-dosbox: DOSBox ended with status $status; the end of $log:" >&2
  grep -v '^ALSA lib ' "$log" | tail -n 5 | sed 's/^/  /' >&2
fi
exit "$status"
