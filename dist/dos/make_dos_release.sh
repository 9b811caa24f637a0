#!/usr/bin/env bash
# Packs the DOS release as boards passed programs on: QUORVALE.COM, FILE_ID.DIZ (what a file area
# shows of it) and README.TXT in one zip, the texts turned from UTF-8 into code page 437 with CR LF
# line ends, the entries marked as made on DOS with DOS's attributes only (zip -k), as PKUNZIP
# expects. The files are dated SOURCE_DATE_EPOCH where it is set, for a zip that comes out the same.
#   make_dos_release.sh ZIP QUORVALE_COM FILE_ID_DIZ README_TXT OUT_ZIP
set -euo pipefail
zip=${1:?usage: make_dos_release.sh ZIP QUORVALE_COM FILE_ID_DIZ README_TXT OUT_ZIP}
com=$2 diz=$3 readme=$4 out=$5

work=$(mktemp -d "$(dirname "$out")/.dos-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
dos_text() { iconv -f UTF-8 -t CP437 "$1" | sed 's/$/\r/'; }
cp "$com" "$work/QUORVALE.COM"
dos_text "$diz" >"$work/FILE_ID.DIZ"
dos_text "$readme" >"$work/README.TXT"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  touch -d "@$SOURCE_DATE_EPOCH" "$work"/*
fi
(cd "$work" && "$zip" -q -X -k -9 release.zip FILE_ID.DIZ QUORVALE.COM README.TXT)
mv "$work/release.zip" "$out"
