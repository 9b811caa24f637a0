#!/usr/bin/env bash
# Writes the PNGs of the two pictures as the program shows them, for looking at a redrawn picture:
# the title screen after its reveal (VGA, the program's own character set) and the info screen in the
# ROM 8x8 set on VGA's 50 rows and EGA's 43.
#   bash tools/render_pictures.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?usage: render_pictures.sh BUILD_DIR OUT_DIR}
out=${2:?usage: render_pictures.sh BUILD_DIR OUT_DIR}
capture="$build/quorvale-capture"
[ -x "$capture" ] || { echo "render_pictures: no capture tool at $capture" >&2; exit 2; }
mkdir -p "$out"
"$capture" --time 21:00:00.00 --keys "5s x" --png "4.5s=$out/title.png"
"$capture" --time 21:00:00.00 --keys "5s i 7s x 13s x" --png "6s=$out/info.png"
"$capture" --adapter ega --time 21:00:00.00 --keys "5s i 7s x 13s x" --png "6s=$out/info-ega.png"
echo "render_pictures: wrote $out/title.png, $out/info.png, $out/info-ega.png"
