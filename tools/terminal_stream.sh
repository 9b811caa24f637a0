#!/usr/bin/env bash
# The bytes quorvale sends to an 80x25 xterm-256color terminal in a UTF-8 locale for one fixed live
# run (the time of day fixed, the info screen and back, the exit): two builds that must behave alike
# give the same file. About 20 s of real time.
#   bash tools/terminal_stream.sh BUILD_DIR OUT_FILE
set -euo pipefail
build=$(cd "${1:?usage: terminal_stream.sh BUILD_DIR OUT_FILE}" && pwd)
out=${2:?usage: terminal_stream.sh BUILD_DIR OUT_FILE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Standard input stays open and quiet: an ended one would reach the program as a key.
mkfifo "$work/quiet"
sleep 60 >"$work/quiet" &
quiet=$!
# The terminal's kind, its locale and the colours pinned: what the front end reads of them is the same
# in every run.
env -u NO_COLOR -u COLORTERM LC_ALL=C.UTF-8 TERM=xterm-256color \
  QUORVALE_TIME=21:00:00.00 QUORVALE_KEYS="5s i 6s x" QUORVALE_UNTIL=20s \
  script -q -e -c "stty cols 80 rows 25; \"$build/quorvale\" --terminal --mute" /dev/null \
  <"$work/quiet" >"$work/stream" 2>/dev/null || true
kill "$quiet" 2>/dev/null || true
mv "$work/stream" "$out"
echo "terminal_stream: $(wc -c <"$out") bytes in $out"
