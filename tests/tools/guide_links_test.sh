#!/usr/bin/env bash
# Every link of the front page and the guides leads somewhere: a file of the checkout, and where it
# names a heading (#...), a heading of that file, by the anchors GitHub gives headings (lower case,
# spaces as hyphens, punctuation but hyphens and underscores left out). Addresses on the web are
# passed over.
#   bash guide_links_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
cd "$source_dir"
anchors() {  # the anchors of a Markdown file's headings, outside its code blocks
  awk '/^```/ { code = !code; next } !code && /^#+ / { sub(/^#+ /, ""); print }' "$1" |
    tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}
status=0
checked=0
for page in README.md doc/*.md; do
  folder=$(dirname "$page")
  # Each ](target) outside code spans and blocks.
  for target in $(awk '/^```/ { code = !code; next } !code { gsub(/`[^`]*`/, ""); print }' "$page" |
                    grep -o '](\([^)]*\))' | sed -e 's/^](//' -e 's/)$//'); do
    case $target in http://* | https://* | mailto:*) continue ;; esac
    file=${target%%#*}
    anchor=
    [[ $target == *'#'* ]] && anchor=${target#*#}
    [ -n "$file" ] && path=$folder/$file || path=$page
    checked=$((checked + 1))
    if [ ! -e "$path" ]; then
      echo "FAILED: $page links to $target: no $path"
      status=1
    elif [ -n "$anchor" ] && ! anchors "$path" | grep -qxF "$anchor"; then
      echo "FAILED: $page links to $target: $path has no heading #$anchor"
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "passed: $checked links"
exit "$status"
