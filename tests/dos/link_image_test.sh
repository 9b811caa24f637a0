#!/usr/bin/env bash
# The .COM's link (pc/dos/dos_image.ld through pc/dos/link_image.sh) against small programs, each
# compiled here for real mode: what a .COM can hold links, and each thing it cannot stops the link
# with a message that names it and the file it came from.
#   link_image_test.sh SOURCE_DIR PC_DOS_OBJECT...
set -uo pipefail
source_dir=${1:?usage: link_image_test.sh SOURCE_DIR PC_DOS_OBJECT...}
shift
boundary=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# the program | what the link must say (empty: it links)
cases=(
  'PROGRAM_STATE int Kept = 3; void ProgramEntry() { Kept = 4; }|'
  'const char Table[] = "text"; void ProgramEntry() {}|'
  'int Changing = 3; void ProgramEntry() { Changing = 4; }|program.o puts 4 bytes in .data'
  'int Zeroed; void ProgramEntry() { Zeroed = 1; }|program.o puts 4 bytes in .bss'
  'struct Made { Made(); }; Made made; void ProgramEntry() {}|program.o puts 4 bytes in .init_array'
  'void Elsewhere(); void ProgramEntry() { Elsewhere(); }|undefined reference to `Elsewhere()'"'"
  'PROGRAM_STATE char Big[60000] = {1}; void ProgramEntry() { Big[1] = 2; }|do not fit in one 64 KiB segment'
)
failures=0
for entry in "${cases[@]}"; do
  program=${entry%%|*}
  expected=${entry#*|}
  printf '#include "pc/machine.h"\n%s\n' "$program" >"$work/program.cpp"
  if ! g++ -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie -fno-asynchronous-unwind-tables \
       -fno-threadsafe-statics -Os -I"$source_dir" -c "$work/program.cpp" -o "$work/program.o" 2>"$work/compile.log"; then
    echo "FAIL: '$program' does not compile: $(head -3 "$work/compile.log")"
    failures=$((failures + 1))
    continue
  fi
  (cd "$work" && bash "$source_dir/pc/dos/link_image.sh" "$work/image.map" g++ -m16 -nostdlib -static -no-pie \
      -Wl,-T,"$source_dir/pc/dos/dos_image.ld" -Wl,--orphan-handling=error -Wl,--no-warn-rwx-segments \
      -Wl,--build-id=none -Wl,-Map="$work/image.map" "${boundary[@]}" program.o -o image.elf) >"$work/link.log" 2>&1
  linked=$?
  if [ -z "$expected" ]; then
    [ "$linked" -eq 0 ] || { echo "FAIL: '$program' does not link: $(head -5 "$work/link.log")"; failures=$((failures + 1)); }
  elif [ "$linked" -eq 0 ] || ! grep -qF "$expected" "$work/link.log"; then
    echo "FAIL: '$program': the link should stop saying '$expected'; it said: $(head -5 "$work/link.log")"
    failures=$((failures + 1))
  fi
done
echo "$(( ${#cases[@]} - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
