#!/bin/sh
# Makes one script OUT of the page's ES modules, so that the page also works opened from a disk,
# where a module cannot import another file: the modules in the order given, each after those it
# imports, without their import lines and with their exports as plain declarations, all in the one
# module scope of the page's <script type="module"> (where a name declared twice stops the script
# when the page loads, as a clash should).
#   sh bundle_page_script.sh OUT MODULE...
set -eu
out=$1
shift
seen=' '
{
  for file in "$@"; do
    name=$(basename "$file")
    for imported in $(sed -n "s|^import .* from '\./\(.*\)';\$|\1|p" "$file"); do
      case $seen in
        *" $imported "*) ;;
        *) echo "bundle_page_script.sh: $name imports $imported, which does not come before it" >&2; exit 1 ;;
      esac
    done
    if grep -n -E '^(import|export)' "$file" |
        grep -v -E "^[0-9]+:(import \{ [A-Za-z, ]+ \} from '\./[a-z0-9_]+\.js';|export (const|function|async function|class) )"; then
      echo "bundle_page_script.sh: $name: an import or export of another shape than these modules keep to" >&2
      exit 1
    fi
    seen="$seen$name "
    printf '// ---- %s\n' "$name"
    sed -e "/^import .* from '\.\/.*';\$/d" -e 's/^export //' "$file"
  done
} > "$out.part"
mv "$out.part" "$out"
