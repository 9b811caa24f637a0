#!/bin/sh
# Makes quorvale.html in DIR from DIR's index.html, favicon.png, poster.png, quorvale.js and
# quorvale.wasm: one file that works opened from a disk, the icon and the poster as data: addresses,
# the module inline in base64 and the script inline.
set -eu
dir=$1
out=$dir/quorvale.html.part
for tag in '<link rel="icon" type="image/png" href="favicon.png">' '<img id="poster" src="poster.png"'; do
  grep -q -F "$tag" "$dir/index.html" || { echo "make_single_page.sh: index.html has no $tag" >&2; exit 1; }
done
{
  sed -n '1,/<!-- quorvale.js -->/p' "$dir/index.html" | sed '$d' |
    sed -e "s|href=\"favicon.png\"|href=\"data:image/png;base64,$(base64 -w0 "$dir/favicon.png")\"|" \
        -e "s|src=\"poster.png\"|src=\"data:image/png;base64,$(base64 -w0 "$dir/poster.png")\"|"
  printf '<script>window.QUORVALE_WASM_BASE64 = "'
  base64 -w0 "$dir/quorvale.wasm"
  printf '";</script>\n<script type="module">\n'
  cat "$dir/quorvale.js"
  printf '</script>\n'
  sed -n '/<script type="module" src="quorvale.js"><\/script>/,$p' "$dir/index.html" | sed '1d'
} > "$out"
mv "$out" "$dir/quorvale.html"
