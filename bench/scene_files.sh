#!/usr/bin/env bash
# The art files' sizes: the title after the reveal, the info screen and the last page on each card,
# as ANSi, XBin and BIN (each with its 1Ah and 128-byte SAUCE record).
#   bash bench/scene_files.sh [BUILD_DIR]   (default build-release)
set -euo pipefail
build=${1:-build-release}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%-28s %8s %8s %8s\n' "page" "ANSi" "XBin" "BIN"
for adapter in vga ega cga mda; do
  for moment in "title:5s x:4.5s" "info screen:5s i:6s" "last page:5s x:exit"; do
    IFS=: read -r name keys at <<<"$moment"
    "$build/quorvale-capture" --adapter "$adapter" --time 21:00:00.00 --keys "$keys" --until 8s \
      --ans "$at=$scratch/page.ans" --xbin "$at=$scratch/page.xb" --bin "$at=$scratch/page.bin" 2>/dev/null || true
    printf '%-28s %8d %8d %8d\n' "$adapter $name" "$(stat -c %s "$scratch/page.ans")" \
      "$(stat -c %s "$scratch/page.xb")" "$(stat -c %s "$scratch/page.bin")"
  done
done
