#!/usr/bin/env bash
# The front page's pictures in doc/pictures/ are what tools/render_pictures.sh makes with this
# build's capture tool: the same bytes, or where a PNG library writes them otherwise, the same
# pixels (decoded by ffmpeg). A redrawn picture or a changed screen fails here until they are made
# again with the command this prints.
#   bash front_page_pictures_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
bash "$source_dir/tools/render_pictures.sh" "$build" "$made" >/dev/null
pixels() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 - | md5sum; }
status=0
for made_picture in "$made"/*.png; do
  name=$(basename "$made_picture")
  kept=$source_dir/doc/pictures/$name
  if [ ! -f "$kept" ]; then
    echo "FAILED: doc/pictures/$name is missing"
    status=1
  elif ! cmp -s "$kept" "$made_picture"; then
    if ! command -v ffmpeg >/dev/null || [ "$(pixels "$kept")" != "$(pixels "$made_picture")" ]; then
      echo "FAILED: doc/pictures/$name is no longer what the capture tool makes"
      status=1
    fi
  fi
done
if [ "$status" -ne 0 ]; then
  echo "make them again, and look at them before committing: bash tools/render_pictures.sh BUILD doc/pictures"
  exit 1
fi
echo "passed: $(ls "$made" | tr '\n' ' ')as the capture tool makes them"
