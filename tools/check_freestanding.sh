#!/usr/bin/env bash
# Compiles the program (app/, images/, toolkit/, console/ and any generated tables given as
# arguments) the way the DOS build does, for 16-bit real mode with no library, and checks that what
# comes out could be loaded as a .COM: no static constructors, every changing value in the program's
# state section, and nothing called that neither the program nor the machine boundary provides.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

flags=(-m16 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pic -fno-pie -fno-asynchronous-unwind-tables
       -std=gnu++17 -O2 -Wall -Wextra -Werror -I. -Ibuild)
status=0
objects=()
for source in app/*.cpp images/*.cpp toolkit/*.cpp console/*.cpp "$@"; do
  [ -f "$source" ] || continue
  object="$out/$(echo "$source" | tr / _).o"
  if ! g++ "${flags[@]}" -c "$source" -o "$object"; then
    echo "freestanding: $source does not compile for real mode"
    status=1
    continue
  fi
  objects+=("$object")
done
[ "$status" -eq 0 ] || exit 1

for object in "${objects[@]}"; do
  # Sections that would need start-up code the .COM does not have, or that a fresh load would not reset.
  size -A "$object" | awk -v file="$(basename "$object")" '
    ($1 ~ /^\.(data|bss|init_array|ctors|fini_array|dtors)/) && $2 > 0 {
      printf "freestanding: %s has %d bytes in %s (mark changing values PROGRAM_STATE; no static constructors)\n", file, $2, $1
      bad = 1
    }
    END { exit bad }' || status=1
done

ld -m elf_i386 -r -o "$out/program.o" "${objects[@]}"
allowed='^(PeekByte|PeekWord|PokeByte|PokeWord|FillWords|CopyWords|PortIn|PortOut|DisableInterrupts|EnableInterrupts|CallInterrupt|HandlerAddress|TableAddress|EndProcess|memcpy|memset|memmove)(\(|$)'
unexpected=$(nm -u -C "$out/program.o" | sed 's/^ *U //' | grep -v -E "$allowed" || true)
if [ -n "$unexpected" ]; then
  echo "freestanding: the program calls what neither it nor the machine boundary provides:"
  echo "$unexpected" | sed 's/^/  /'
  status=1
fi
[ "$status" -eq 0 ] && echo "freestanding: ${#objects[@]} sources compile for real mode with no library"
exit "$status"
