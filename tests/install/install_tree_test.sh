#!/usr/bin/env bash
# cmake --install of the package's build into a DESTDIR: exactly the files it should hold, in
# GNUInstallDirs' places under the prefix; none of them naming the build or the source folder; the
# programs running from there (nothing they need is looked up at run time), both of the one version;
# the icons at their sizes; the desktop entry valid and naming what is installed; the systemd units
# valid and naming what is installed. Whether the web page and quorvale.com belong in it is what
# that build's configure found (QUORVALE_WEB_BUILT, QUORVALE_DOS_BUILT in its cache).
#   install_tree_test.sh BUILD_FOLDER SOURCE_DIR VERSION
set -euo pipefail
build=${1:?usage: install_tree_test.sh BUILD_FOLDER SOURCE_DIR VERSION} source_dir=$2 version=$3
missing_tool() { exec sh "$(dirname "$0")/../support/missing_tool.sh" "$1"; }
command -v desktop-file-validate >/dev/null || missing_tool "no desktop-file-validate (Debian's package desktop-file-utils)"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cached CMAKE_INSTALL_PREFIX)
web_built=$(cached QUORVALE_WEB_BUILT) dos_built=$(cached QUORVALE_DOS_BUILT)
for built in "QUORVALE_WEB_BUILT=$web_built" "QUORVALE_DOS_BUILT=$dos_built"; do
  case ${built#*=} in
    TRUE | FALSE) ;;
    *) echo "install tree: $build/CMakeCache.txt says ${built%%=*} is '${built#*=}', not TRUE or FALSE"; exit 1 ;;
  esac
done
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
problems=()
DESTDIR=$stage cmake --install "$build" >"$stage.log" 2>&1 || { cat "$stage.log"; rm -f "$stage.log"; exit 1; }
rm -f "$stage.log"
root=$stage$prefix

expected=(bin/quorvale bin/quorvale-capture
          share/man/man1/quorvale.1.gz share/man/man1/quorvale-capture.1.gz
          share/applications/quorvale.desktop
          share/bash-completion/completions/quorvale share/bash-completion/completions/quorvale-capture
          share/doc/quorvale/copyright share/doc/quorvale/changelog.gz
          lib/systemd/system/quorvale.socket lib/systemd/system/quorvale.service)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/quorvale.png"); done
if [ "$web_built" = TRUE ]; then
  for file in index.html favicon.png poster.png quorvale.js quorvale.wasm quorvale.html; do expected+=("share/quorvale/web/$file"); done
fi
if [ "$dos_built" = TRUE ]; then expected+=(share/quorvale/dos/quorvale.com); fi
installed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
outside=$(cd "$stage" && find . -type f -o -type l | sed 's|^\.||' | grep -v "^$prefix/" || true)
[ -z "$outside" ] || problems+=("installed outside $prefix: $outside")
missing=$(comm -23 <(printf '%s\n' "${expected[@]}" | sort) <(echo "$installed") | tr '\n' ' ')
extra=$(comm -13 <(printf '%s\n' "${expected[@]}" | sort) <(echo "$installed") | tr '\n' ' ')
[ -z "$missing" ] || problems+=("not installed: $missing")
[ -z "$extra" ] || problems+=("installed beyond what it should be: $extra")

# Nothing names the folders it was made from (compressed files looked into too).
for folder in "$(realpath "$build")" "$(realpath "$source_dir")"; do
  naming=$(grep -rlF "$folder" "$stage" || true)
  for file in $(find "$stage" -name '*.gz'); do
    if zcat "$file" | grep -qF "$folder"; then naming+=" $file"; fi
  done
  [ -z "$naming" ] || problems+=("naming $folder: $naming")
done

# The programs, run from where they were put: the pictures, the character sets and the page come
# out of them alone.
page=$("$root/bin/quorvale-capture" --time 21:00:00.00 --keys "5s x" --text exit=- 2>&1) || problems+=("the installed quorvale-capture failed: $page")
grep -q "coded by" <<<"$page" || problems+=("the installed quorvale-capture's last page shows no credits")
status=0
script -qec "env QUORVALE_UNTIL=2s TERM=xterm $root/bin/quorvale --terminal --mute" /dev/null </dev/null >/dev/null || status=$?
[ "$status" = 124 ] || problems+=("the installed quorvale in a pseudo-terminal ended with $status, not 124 at QUORVALE_UNTIL")
for program in quorvale quorvale-capture; do
  said=$("$root/bin/$program" --version)
  [ "$said" = "$program $version" ] || problems+=("$program --version says '$said', not '$program $version'")
done

# Each icon a PNG of its folder's size (the width and height of its header).
for size in 16 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x$size/apps/quorvale.png
  [ -f "$icon" ] || continue
  dimensions=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$dimensions" = "${size}x$size" ] || problems+=("the ${size}x$size icon is $dimensions")
done

desktop=$root/share/applications/quorvale.desktop
said=$(desktop-file-validate "$desktop" 2>&1) || problems+=("desktop-file-validate: $said")
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/bin/$exec_program" ] || problems+=("the desktop entry runs $exec_program, which is not installed in bin")
grep -q '^Exec=quorvale --window$' "$desktop" || problems+=("the desktop entry does not run quorvale --window")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/share/icons/hicolor/48x48/apps/$icon_name.png" ] || problems+=("the desktop entry's icon $icon_name is not installed")

# The systemd units: valid to systemd-analyze (with the program where this tree has it), the service
# running the installed program on the socket the socket unit hands over.
units=$root/lib/systemd/system
exec_start=$(sed -n 's/^ExecStart=//p' "$units/quorvale.service")
[ "${exec_start%% *}" = "$prefix/bin/quorvale" ] || problems+=("quorvale.service runs ${exec_start%% *}, not $prefix/bin/quorvale")
grep -q -- '--serve systemd' <<<"$exec_start" || problems+=("quorvale.service does not run quorvale --serve systemd")
if command -v systemd-analyze >/dev/null; then
  verified=$(mktemp -d)
  cp "$units/quorvale.socket" "$verified/"
  sed "s|^ExecStart=$prefix/bin/|ExecStart=$root/bin/|" "$units/quorvale.service" >"$verified/quorvale.service"
  said=$(systemd-analyze verify --man=no "$verified/quorvale.socket" "$verified/quorvale.service" 2>&1) ||
    problems+=("systemd-analyze verify: $said")
  rm -rf "$verified"
fi

if [ ${#problems[@]} -gt 0 ]; then
  printf 'install tree: %s\n' "${problems[@]}"
  exit 1
fi
echo "install tree: the ${#expected[@]} files in place under $prefix, none naming the build; both programs run from there"
