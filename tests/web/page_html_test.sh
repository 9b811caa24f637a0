#!/usr/bin/env bash
# The page's HTML as its build writes it (host/web/make_page_html.cmake): the board's name and number
# in its title and its line of what it is; its link preview with a picture only where the page's
# address is given, named by its whole address; and an address that is no plain one (one that
# would write markup or a script into the page) refused with one line, no page written.
#   page_html_test.sh CMAKE SOURCE_DIR
set -uo pipefail
cmake=$1 source=$2
phone=$(sed -n 's/^#define BOARD_PHONE_TEXT "\(.*\)"$/\1/p' "$source/app/board_phone.h")
failures=0
fail() { echo "page_html_test: $*" >&2; failures=$((failures + 1)); }

make_page() {  # URL OUTPUT
  "$cmake" -DTEMPLATE="$source/host/web/page/index.html.in" -DPHONE_HEADER="$source/app/board_phone.h" \
    -DPAGE_URL="$1" -DOUTPUT="$2" -P "$source/host/web/make_page_html.cmake"
}

# address: the og:image expected ('' for none)
while IFS='|' read -r address image; do
  page=$TMPDIR/page.html
  rm -f "$page"
  make_page "$address" "$page" >/dev/null 2>&1 || { fail "\"$address\": no page written"; continue; }
  title=$(sed -n 's|^<title>\(.*\)</title>$|\1|p' "$page")
  [[ $title == *quorvale* && $title == *"$phone"* ]] || fail "\"$address\": the title \"$title\" lacks the board's name or number"
  grep -q "<p id=\"about\">.*quorvale.*$phone" "$page" || fail "\"$address\": no line of what it is"
  for property in og:title og:description og:type; do
    grep -q "<meta property=\"$property\" content=\"[^\"]" "$page" || fail "\"$address\": no $property"
  done
  found=$(sed -n 's|^<meta property="og:image" content="\(.*\)">$|\1|p' "$page")
  [ "$found" = "$image" ] || fail "\"$address\": og:image \"$found\", not \"$image\""
  grep -q '@[A-Z_]*@' "$page" && fail "\"$address\": a placeholder left: $(grep -o '@[A-Z_]*@' "$page" | head -1)"
done <<'CASES'
|
https://example.org/quorvale/|https://example.org/quorvale/poster.png
http://127.0.0.1:8080/|http://127.0.0.1:8080/poster.png
CASES

while read -r address; do
  page=$TMPDIR/refused.html
  rm -f "$page"*
  said=$(make_page "$address" "$page" 2>&1) && fail "\"$address\" was taken"
  [[ $said == *"QUORVALE_PAGE_URL"* ]] || fail "\"$address\": the refusal does not name QUORVALE_PAGE_URL: $said"
  compgen -G "$page*" >/dev/null && fail "\"$address\": a page was written"
done <<'CASES'
https://example.org/"><script>alert(1)</script>/
javascript:alert(1)//
https://example.org/quorvale
https://example.org/quorvale/?a=1&b=2/
ftp://example.org/
CASES

[ "$failures" -eq 0 ] || exit 1
echo "page_html_test: passed"
