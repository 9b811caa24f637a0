#!/usr/bin/env bash
# A program's options as its --help lists them, against those its manual page's OPTIONS section
# names and those bash's completion offers: the same, each way. Where the usage gives an option's
# values (--adapter vga|ega|cga|mda), the completion offers exactly those after it and the manual
# page names each.
#   options_in_step_test.sh PROGRAM MANUAL_PAGE COMPLETION
set -euo pipefail
program=${1:?usage: options_in_step_test.sh PROGRAM MANUAL_PAGE COMPLETION} page=$2 completion=$3
name=$(basename "$program")
if ! command -v mandoc >/dev/null; then
  exec sh "$(dirname "$0")/../support/missing_tool.sh" "no mandoc, which shows the manual page as text (Debian's package mandoc)"
fi
problems=()

help=$("$program" --help)
# The help's list: a line for each option, two spaces in ("  --adapter A   ..."); "(or -h)" gives
# another name for it.
help_options=$( (grep -E '^  -' <<<"$help" | awk '{print $1}'
                 grep -oE '\(or -[-a-zA-Z0-9]+\)' <<<"$help" | tr -d '()' | awk '{print $2}' || true) | sort -u)
[ -n "$help_options" ] || problems+=("--help lists no options")

# The manual page's OPTIONS section as mandoc shows it: each item's head five spaces in, its
# options up to the first word that is none ("--adapter card", "--help, -h", "--mute  No sound.").
manual_options=$(mandoc -T ascii "$page" | col -b | sed -n '/^OPTIONS$/,/^[A-Z]/p' | grep -E '^     -' |
                 awk '{ for (i = 1; i <= NF; ++i) { word = $i; sub(/,$/, "", word); if (word !~ /^-/) break; print word } }' |
                 sort -u)

# What the completion offers for a command line that ends in the words given.
completions() {
  bash -c '
    source "$1"
    function=$(complete -p "$2" | sed -n "s/.*-F \([^ ]*\).*/\1/p")
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    "$function"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$name" "$@" | sort -u
}
completed_options=$(completions -)

compare() {  # what, the help's, theirs
  local missing extra
  missing=$(comm -23 <(echo "$2") <(echo "$3") | tr '\n' ' ')
  extra=$(comm -13 <(echo "$2") <(echo "$3") | tr '\n' ' ')
  [ -z "$missing" ] || problems+=("$1 lacks $missing(which --help gives)")
  [ -z "$extra" ] || problems+=("$1 has $extra(which --help does not give)")
}
compare "the manual page's OPTIONS" "$help_options" "$manual_options"
compare "the completion" "$help_options" "$completed_options"

# The values the usage gives an option: "[--adapter vga|ega|cga|mda]".
options_section=$(mandoc -T ascii "$page" | col -b | sed -n '/^OPTIONS$/,/^[A-Z]/p')
while read -r option values; do
  [ -n "$option" ] || continue
  expected=$(tr '|' '\n' <<<"$values" | sort -u)
  compare "the completion after $option" "$expected" "$(completions "$option" "")"
  for value in $expected; do
    grep -qw -- "$value" <<<"$options_section" || problems+=("the manual page's OPTIONS do not name $value, a value of $option")
  done
done < <(grep -oE '\[--[a-z0-9-]+ [a-z0-9]+(\|[a-z0-9]+)+\]' <<<"$help" | tr -d '[]' | sort -u || true)

if [ ${#problems[@]} -gt 0 ]; then
  for problem in "${problems[@]}"; do echo "$name: $problem"; done
  exit 1
fi
echo "$name: --help, the manual page and the completion name the same options:" $help_options
