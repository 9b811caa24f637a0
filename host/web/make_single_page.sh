#!/bin/sh
# Makes quorvale.html in DIR from DIR's index.html, quorvale.js and quorvale.wasm: one file that
# works opened from a disk, the module inline in base64 and the script inline.
set -eu
dir=$1
out=$dir/quorvale.html.part
{
  sed -n '1,/<!-- quorvale.js -->/p' "$dir/index.html" | sed '$d'
  printf '<script>window.QUORVALE_WASM_BASE64 = "'
  base64 -w0 "$dir/quorvale.wasm"
  printf '";</script>\n<script type="module">\n'
  cat "$dir/quorvale.js"
  printf '</script>\n'
  sed -n '/<script type="module" src="quorvale.js"><\/script>/,$p' "$dir/index.html" | sed '1d'
} > "$out"
mv "$out" "$dir/quorvale.html"
