#!/usr/bin/env bash
# The size of quorvale.com and its parts, against a target of 16 KiB: the program's code and
# pc/dos's, the three tables, the other constants, the program's state; and the memory it keeps when
# it runs (PSP, image, the handlers' stack and its 16 KiB stack).
#   bash bench/dos/image_size.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: bench/dos/image_size.sh BUILD_DIR}
com="$build/quorvale.com"
elf="$build/dos/quorvale_dos.elf"
map="$build/dos/quorvale_dos.map"
for file in "$com" "$elf" "$map"; do [ -f "$file" ] || { echo "image_size: no $file (build the quorvale_dos target)" >&2; exit 2; }; done

hex() { printf '%d' "0x$1"; }
size_of() { objdump -h "$elf" | awk -v name="$1" '$2 == name { print $3 }'; }
symbol() { nm -S "$elf" | awk -v name="$1" '$4 == name { print $2 }'; }

bytes=$(stat -c %s "$com")
text=$(hex "$(size_of .text)")
rodata=$(hex "$(size_of .rodata)")
state=$(hex "$(size_of .state)")
font=$(hex "$(symbol ScreenFont)")
title=$(hex "$(symbol TitleImage)")
info=$(hex "$(symbol InfoImage)")
# Code from pc/dos, by the link map's input sections (a long name puts its figures on the next line).
dos_code=$(awk '
  function hex(text,   i, value) {
    value = 0; text = tolower(text); sub(/^0x/, "", text)
    for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
    return value
  }
  /^\.text / { inText = 1; next }
  /^\.[a-z]/ && !/^\.text/ { inText = 0 }
  inText && /^ \.text/ && NF == 1 { pending = 1; next }
  inText && (pending || /^ \.text/) {
    n = NF; file = $n; size = pending ? $2 : $3; pending = 0
    if (file ~ /pc\/dos|pc_dos/) total += hex(size)
  }
  END { print total + 0 }' "$map")
end=$(nm "$elf" | awk '$3 == "ProgramEnd" { print $1 }')
memory=$(hex "$end")

target=16384
verdict="met"
[ "$bytes" -le "$target" ] || verdict="MISSED"
echo "quorvale.com: $bytes bytes (target $target or fewer: $verdict)"
printf '  code              %6d  (the program %d, pc/dos %d)\n' "$text" $((text - dos_code)) "$dos_code"
printf '  tables            %6d  (ScreenFont %d, InfoImage %d, TitleImage %d)\n' $((font + title + info)) "$font" "$info" "$title"
printf '  other constants   %6d\n' $((rodata - font - title - info))
printf '  state             %6d\n' "$state"
printf 'memory kept when running: %d bytes, %d paragraphs (PSP 256, image, stacks of 1 KiB and 16 KiB)\n' \
  "$memory" $(((memory + 15) / 16))
