#!/usr/bin/env bash
# Checks the machine code of a real-mode image (an ELF of quorvale.com or of another .COM built the
# same way, or an object) from its disassembly:
#   - every instruction is one a 386 has: no 0Fh opcode that came with a later CPU (cmov, bswap,
#     cmpxchg, xadd, cpuid, rdtsc, long NOPs, ...), no x87 instruction (a 386 may have no FPU);
#   - from START to END (symbols; quorvale.com's Start and CpuIs386), only what an 8086 runs: no
#     operand- or address-size prefix, no FS or GS, no 0Fh opcode, none of the 186's additions.
#   check_real_mode_image.sh IMAGE [START END]
set -euo pipefail
image=${1:?usage: check_real_mode_image.sh IMAGE [START END]}
start=${2:-}
end=${3:-}
[ -f "$image" ] || { echo "real-mode check: no $image" >&2; exit 2; }

# One line per instruction: address, bytes, text.
disassemble() { objdump -d -M i8086 --insn-width=16 "$@" "$image" | awk -F'\t' 'NF >= 3 && $1 ~ /^ *[0-9a-f]+:$/'; }

check() {  # $1: 386 or 8086
  awk -F'\t' -v cpu="$1" -v image="$(basename "$image")" '
    function bad(why) { printf "real-mode check: %s: %s %s-- %s\n", image, $1, $3, why; failed = 1 }
    {
      n = split($2, b, " ")
      i = 1
      while (i <= n && b[i] ~ /^(26|2e|36|3e|64|65|66|67|f0|f2|f3)$/) {
        if (cpu == "8086" && b[i] ~ /^(64|65|66|67)$/) { bad("a 386 prefix in code an 8086 must run"); next }
        ++i
      }
      op = b[i]; next_op = b[i + 1]
      if ($3 ~ /\(bad\)/) { bad("no instruction"); next }
      if (op ~ /^d[89a-f]$/) { bad("an x87 instruction: a 386 may have no FPU"); next }
      if (op == "0f") {
        if (cpu == "8086") { bad("a 286 or 386 instruction in code an 8086 must run"); next }
        if (next_op !~ /^(0[0-36]|2[0-46]|8[0-9a-f]|9[0-9a-f]|a[01345]|a[89bcd]|af|b[2-7]|b[a-f])$/)
          bad("an instruction a 386 lacks")
        next
      }
      if (cpu == "8086" && op ~ /^(6[0-9a-f]|c[01]|c[89])$/) bad("a 186 instruction in code an 8086 must run")
      # mov to or from a segment register: ModRM reg 4 or 5 names FS or GS
      if (cpu == "8086" && op ~ /^8[ce]$/ && (index("0123456789abcdef", substr(next_op, 1, 1)) - 1) % 4 == 2)
        bad("FS or GS in code an 8086 must run")
    }
    END { exit failed }'
}

status=0
disassemble | check 386 || status=1
if [ -n "$start" ]; then
  from=$(nm "$image" | awk -v s="$start" '$3 == s { print $1 }')
  to=$(nm "$image" | awk -v s="$end" '$3 == s { print $1 }')
  if [ -z "$from" ] || [ -z "$to" ]; then
    echo "real-mode check: $image has no symbols $start and $end" >&2
    exit 2
  fi
  disassemble --start-address=0x$from --stop-address=0x$to | check 8086 || status=1
fi
range=""
[ -n "$start" ] && range=", and from $start to $end one an 8086 has"
[ "$status" -eq 0 ] && echo "real-mode check: $(basename "$image"): every instruction is one a 386 has$range"
exit "$status"
