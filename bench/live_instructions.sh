#!/usr/bin/env bash
# Instructions the live run costs for the first virtual seconds of the advertisement (8 s: the reveal
# and 4 s of the status cycle; UNTIL=T for another span), machine and terminal front end together,
# counted by callgrind: unlike CPU time they repeat exactly, so two builds compare to the instruction.
# Under valgrind the run is slower than real time, so the pacer never sleeps and the count is that of
# the work alone. Two spans (UNTIL=4.5s and 8.5s) give the status cycle's own cost as their difference.
#   [UNTIL=T] bash bench/live_instructions.sh [BUILD_DIR]   (default build-release)
set -euo pipefail
build=$(cd "${1:-build-release}" && pwd)
command -v valgrind >/dev/null || { echo "live_instructions: valgrind is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Standard input stays open and quiet: an ended one would reach the program as a key.
mkfifo "$work/quiet"
sleep 600 >"$work/quiet" &
quiet=$!
# The paths reach the command that script runs through its environment, so that its shell takes each
# whole, whatever characters it holds.
PROGRAM="$build/quorvale" OUT="$work/out" LOG="$work/log" \
TERM=xterm-256color QUORVALE_TIME=21:00:00.00 QUORVALE_UNTIL=${UNTIL:-8s} \
  script -q -e -c 'stty cols 80 rows 50; valgrind --tool=callgrind --callgrind-out-file="$OUT" \
    "$PROGRAM" --mute 2>"$LOG"' /dev/null <"$work/quiet" >/dev/null 2>&1 || true
kill "$quiet" 2>/dev/null || true
count=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log")
[ -n "$count" ] || { echo "live_instructions: no count (see valgrind's output)" >&2; cat "$work/log" >&2; exit 1; }
echo "live run, ${UNTIL:-8s} of virtual time in a terminal: $count instructions"
