#!/usr/bin/env bash
# tools/check_real_mode_image.sh against small pieces of code, each assembled here as 16-bit code:
# what a 386 has passes, what came later fails, and the 8086 part of the start-up refuses anything
# newer than an 8086.
#   real_mode_check_test.sh CHECK_SCRIPT
set -uo pipefail
check=${1:?usage: real_mode_check_test.sh CHECK_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# part (386: anywhere; 8086: in the start-up's 8086 part) | instruction | passes?
cases=(
  "386|movzbl %al, %eax|yes"
  "386|setne %al|yes"
  "386|imul \$3, %ax, %bx|yes"
  "386|rep movsw|yes"
  "386|lcallw *2(%esp)|yes"
  "386|cmovne %ax, %bx|no"
  "386|bswap %eax|no"
  "386|xadd %ax, %bx|no"
  "386|cmpxchg %bx, %cx|no"
  "386|cpuid|no"
  "386|rdtsc|no"
  "386|nopw (%bx,%si)|no"
  "386|fld1|no"
  "8086|pushf|yes"
  "8086|and \$0x0FFF, %ax|yes"
  "8086|int \$0x21|yes"
  "8086|pushw \$1|no"
  "8086|shl \$2, %ax|no"
  "8086|movl \$1, %eax|no"
  "8086|movw %ax, %fs|no"
  "8086|movw %gs, %bx|no"
  "8086|movw %es, %dx|yes"
  "8086|movw %cs:2, %ax|yes"
  "8086|pusha|no"
)
failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r part instruction passes <<<"$entry"
  if [ "$part" = 8086 ]; then
    body=".globl Start, CpuIs386
Start: $instruction
CpuIs386: ret"
    range=(Start CpuIs386)
  else
    body="Start: nop
 $instruction
 ret"
    range=()
  fi
  printf '.code16\n.text\n%s\n' "$body" >"$work/case.s"
  if ! as --32 -o "$work/case.o" "$work/case.s" 2>"$work/as.log"; then
    echo "FAIL: '$instruction' does not assemble: $(cat "$work/as.log")"
    failures=$((failures + 1))
    continue
  fi
  verdict=no
  bash "$check" "$work/case.o" "${range[@]}" >"$work/check.log" 2>&1 && verdict=yes
  if [ "$verdict" != "$passes" ]; then
    echo "FAIL: $part part, '$instruction': expected to pass: $passes; the check said: $(cat "$work/check.log")"
    failures=$((failures + 1))
  fi
done
echo "$(( ${#cases[@]} - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
