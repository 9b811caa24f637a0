#!/usr/bin/env bash
# Builds quorvale.com (anew where a source changed) and plays it in DOSBox, in a window: a plain VGA (9-dot text
# cells, as the program wants them), a 386 at a fixed speed for steady timing, the PC speaker on.
# DOSBox stays at its prompt when the advertisement has ended; `exit` (or closing the window) ends it.
#   bash tools/run-dosbox.sh [--cycles N] [--adapter vga|ega|cga|mda]
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=20000
machine=vgaonly
while [ $# -gt 0 ]; do
  case "$1" in
    --cycles) cycles=${2:?--cycles needs a number}; shift 2 ;;
    --adapter)
      case "${2:-}" in
        vga) machine=vgaonly ;; ega) machine=ega ;; cga) machine=cga ;; mda) machine=hercules ;;
        *) echo "run-dosbox: --adapter takes vga, ega, cga or mda" >&2; exit 2 ;;
      esac
      shift 2 ;;
    *) echo "usage: run-dosbox.sh [--cycles N] [--adapter vga|ega|cga|mda]" >&2; exit 2 ;;
  esac
done

bash tools/install-dependencies.sh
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
[ -f build/CMakeCache.txt ] || cmake --preset play >/dev/null
cmake --build build --target quorvale_dos -j"$(nproc)"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp build/quorvale.com "$folder/QUORVALE.COM"
cat >"$folder/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=$machine
memsize=16
[render]
aspect=true
scaler=normal2x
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
"$dosbox" -conf "$folder/dosbox.conf"
