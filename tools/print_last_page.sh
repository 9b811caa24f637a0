#!/usr/bin/env bash
# The play command where there is neither a terminal nor a display: the advertisement headless, in
# fast-forward, the x pressed at 10 s, and the characters of the page it leaves, as the terminal
# leaves them (from the first row with something on it to the last, each run of blank rows as one
# blank line, no spaces at the ends of the rows); then a line saying how to play it live. The exit
# status is the program's.
#   bash tools/print_last_page.sh CAPTURE_TOOL
set -euo pipefail
capture=${1:?usage: print_last_page.sh CAPTURE_TOOL}
status=0
page=$("$capture" --keys "10s x" --text exit=-) || status=$?
# The page's first line says how many rows it has (rows=25); their characters follow, then their
# attributes, which are left out.
awk 'NR == 1 { for (i = 1; i <= NF; i++) if ($i ~ /^rows=/) rows = substr($i, 6) + 0; next }
     NR > rows + 1 { exit }
     { sub(/ +$/, "") }
     $0 == "" { if (shown) blank = 1; next }
     { if (blank) print ""; print; shown = 1; blank = 0 }' <<<"$page"
[ -n "$page" ] || exit "$status"
echo "quorvale: that was its last page, played headless for want of a terminal or a display; to play it live, with sound, run bash tools/run.sh in a terminal or on a desktop"
exit "$status"
