#!/usr/bin/env bash
# Rewrites every golden page in tests/golden/ from the capture tool, by the table in
# tests/golden/cases.txt, for a deliberate change of what the advertisement shows (a redrawn picture,
# a new text). Look at `git diff tests/golden` before committing the result.
#   bash tools/update_golden_pages.sh build
set -euo pipefail
build=${1:?usage: update_golden_pages.sh BUILD_DIR}
golden="$(cd "$(dirname "$0")/.." && pwd)/tests/golden"
capture="$build/quorvale-capture"
[ -x "$capture" ] || { echo "update_golden_pages: no capture tool at $capture" >&2; exit 2; }

trim() { local text="$1"; text="${text#"${text%%[![:space:]]*}"}"; echo "${text%"${text##*[![:space:]]}"}"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A writtenBy=()
status=0
while IFS= read -r line || [ -n "$line" ]; do
  [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
  IFS='|' read -r name adapter time keys moment file extra <<<"$line"
  name=$(trim "$name") adapter=$(trim "$adapter") time=$(trim "$time") keys=$(trim "$keys")
  moment=$(trim "$moment") file=$(trim "$file")
  if [ -z "$file" ] || [ -n "$extra" ]; then
    echo "update_golden_pages: not six fields: $line" >&2
    exit 2
  fi
  page="$work/$name.txt"
  runStatus=0
  "$capture" --adapter "$adapter" --time "$time" --keys "$keys" --text "$moment=$page" || runStatus=$?
  if [ "$runStatus" -ne 0 ]; then
    echo "update_golden_pages: $name: the capture tool ended with $runStatus, not 0" >&2
    status=1
    continue
  fi
  if [ -n "${writtenBy[$file]:-}" ]; then
    if ! cmp -s "$page" "$golden/$file"; then
      echo "update_golden_pages: $name and ${writtenBy[$file]} share $file but show different pages" >&2
      status=1
    fi
    continue
  fi
  writtenBy[$file]=$name
  if cmp -s "$page" "$golden/$file"; then
    echo "same     $file"
  else
    cp "$page" "$golden/$file"
    echo "written  $file"
  fi
done <"$golden/cases.txt"

for stale in "$golden"/*.txt; do
  base=$(basename "$stale")
  [ "$base" = cases.txt ] || [ -n "${writtenBy[$base]:-}" ] || echo "update_golden_pages: $base is in no case; remove it" >&2
done
exit "$status"
