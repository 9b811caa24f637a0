#!/usr/bin/env bash
# Whole runs of the advertisement on every adapter with the usual key scripts, in fast-forward with
# the time of day fixed: text pages at chosen moments, pictures and the event timeline, each to its
# own file. Two trees made before and after a change to the machine or the hosts must be identical:
#   bash tools/capture_table.sh build /tmp/before   # ... change ...
#   bash tools/capture_table.sh build /tmp/after && diff -r /tmp/before /tmp/after
set -euo pipefail
build=${1:?usage: capture_table.sh BUILD_DIR OUT_DIR}
out=${2:?usage: capture_table.sh BUILD_DIR OUT_DIR}
capture="$build/quorvale-capture"
mkdir -p "$out"

# name | key script (durations add up) | moments for the text pages
scenarios=(
  "exit-after-title|5s x|2s 4.5s 6s 6.9s exit"
  "info-and-back|5s i 7s x 13s x|6s 11s 14s 30s exit"
  "key-in-reveal|1s x|1s 4.5s exit"
  "upper-i|5s I|exit"
  "extended-key|5s f1|exit"
  "alt-f2-on-info|5s i 2s alt-f2 2s x|7.5s exit"
  "ctrl-break|5s ctrl-break|exit"
  "ctrl-c|5s ctrl-c|exit"
  "no-key|  |30s"
)
for adapter in vga ega cga mda; do
  for scenario in "${scenarios[@]}"; do
    IFS='|' read -r name keys moments <<<"$scenario"
    base="$out/$adapter-$name"
    arguments=(--adapter "$adapter" --time 21:00:00.00 --until 40s --events "$base.events")
    [ -n "${keys// /}" ] && arguments+=(--keys "$keys")
    for moment in $moments; do
      arguments+=(--text "$moment=$base.$moment.txt" --png "$moment=$base.$moment.png")
    done
    status=0
    "$capture" "${arguments[@]}" 2>"$base.stderr" || status=$?
    echo "$status" >"$base.status"
  done
done
echo "capture_table: $(ls "$out" | wc -l) files in $out"
