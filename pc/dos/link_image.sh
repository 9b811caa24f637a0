#!/usr/bin/env bash
# Runs the link of a .COM image (the command line follows) and, when it fails, names from the link
# map each file that put bytes where pc/dos/dos_image.ld allows none: changing values outside the
# program's state section, static constructors, load-time relocations.
#   link_image.sh MAP_FILE g++ ... -o image.elf
set -uo pipefail
map=$1
shift
rm -f "$map"
"$@"
status=$?
if [ "$status" -ne 0 ] && [ -f "$map" ]; then
  awk '
    function hex(text,   i, value) {
      value = 0
      text = tolower(text)
      sub(/^0x/, "", text)
      for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
      return value
    }
    /^\.(data|bss|ctors|got|plt|rel)[ \t]/ { output = $1 }
    /^[^ ]/ && !/^\.(data|bss|ctors|got|plt|rel)[ \t]/ { output = "" }
    output != "" && /^ [^ *]/ && NF >= 4 && hex($3) > 0 {
      printf "real-mode image: %s puts %d bytes in %s, which a .COM may not hold (placed in %s)\n", $4, hex($3), $1, output
    }' "$map" >&2
fi
exit "$status"
