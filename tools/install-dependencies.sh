#!/usr/bin/env bash
# Installs from Debian what quorvale needs, if it is not there yet, for one of:
#   play  build quorvale and quorvale-capture and play in a terminal or a window, with sound
#         (tools/run.sh)
#   web   build and serve the web page (tools/run-web.sh): play's, with clang 19 for wasm32, binaryen
#         and Node.js (no browser)
#   dos   build quorvale.com and play it in DOSBox (tools/run-dosbox.sh): play's, with g++'s 16-bit
#         multilib, DOSBox, and zip for the release quorvale.zip
#   package  build the Debian package with the web page and quorvale.com in it (cpack --preset
#         package): web's and dos's, with file, which CPack runs on the programs to find the
#         libraries they link
#   test  everything every test and benchmark needs (tools/test.sh, CI): the default; with npm where
#         Node.js came without it, and the npm packages of the xterm.js test at its lock file's
#         versions in .deps/xtermjs/ (fetched once, and again only when the lock file changes)
#   bash tools/install-dependencies.sh [play|web|dos|package|test] [--list]
# --list prints the set's packages and installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
set_name=test
list_only=""
for argument in "$@"; do
  case "$argument" in
    play | web | dos | package | test) set_name=$argument ;;
    --list) list_only=yes ;;
    *) echo "usage: install-dependencies.sh [play|web|dos|package|test] [--list]" >&2; exit 2 ;;
  esac
done

# The compiler and CMake, which any build needs; the ROM character sets; the libraries the two
# programs link (PNG, GIF, ALSA's headers, the telnet line, the WebSocket line's framing and its
# handshake's SHA-1, sixel, terminfo) and SDL2, which they load
# on need: its library, and only the headers of its development package (fetched below, since
# libsdl2-dev brings about 270 MB of other development packages along); X11's headers for the
# window's system information.
play=(build-essential cmake pkg-config vgabios libpng-dev libgif-dev libasound2-dev libtelnet-dev
      libwslay-dev nettle-dev libsixel-dev libncurses-dev libx11-dev libsdl2-2.0-0)
web=(clang-19 lld-19 libc++-19-dev-wasm32 libclang-rt-19-dev-wasm32 wasi-libc binaryen nodejs)
dos=(g++-multilib binutils dosbox zip)
package=(file)
# The tests and benchmarks on top of all of that: GoogleTest, Google Benchmark for the small pieces
# timed in a loop (the screen decoder), libvterm for the terminal's tests, SDL2's development
# package, ffmpeg for the MP4s, X servers and the terminals and browsers the front ends are checked
# in, ansilove for the scene's files, clang 19's libFuzzer;
# for what is installed: man and mandoc to read the manual pages, desktop-file-utils for the desktop
# entry, lintian for the Debian package, unzip for the DOS release, systemd for the service's units
# (systemd-socket-activate, systemd-analyze); tmux, in which quorvale must keep to text; valgrind and
# strace for the benchmarks' counts of instructions and system calls; HAProxy and OpenSSH's server,
# which the callers' tests start on loopback with configurations of their own (their packages' own
# services are kept from starting: see without_their_services below), and openssl, which makes the
# certificate of the test's TLS front.
test=(libgtest-dev libbenchmark-dev libvterm-dev libsdl2-dev ffmpeg xvfb openbox xdotool systemd
      x11-xkb-utils ansilove kitty xterm chromium libclang-rt-19-dev
      man-db mandoc desktop-file-utils lintian unzip tmux valgrind strace haproxy openssh-server openssl)
case "$set_name" in
  play) packages=("${play[@]}") ;;
  web) packages=("${play[@]}" "${web[@]}") ;;
  dos) packages=("${play[@]}" "${dos[@]}") ;;
  package) packages=("${play[@]}" "${web[@]}" "${dos[@]}" "${package[@]}") ;;
  test) packages=("${play[@]}" "${web[@]}" "${dos[@]}" "${package[@]}" "${test[@]}") ;;
esac
if [ -n "$list_only" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

# SDL2's headers alone, unpacked from Debian's libsdl2-dev into .deps/sdl2/ (CMake looks there when
# the package itself is not installed).
fetch_sdl2_headers() {
  dpkg-query -W -f='${Status}' libsdl2-dev 2>/dev/null | grep -q "install ok installed" && return 0
  [ -f .deps/sdl2/usr/include/SDL2/SDL.h ] && return 0
  local work
  work=$(mktemp -d)
  (cd "$work" && apt-get download -qq libsdl2-dev 2>/dev/null) || { rm -rf "$work"; echo "install-dependencies: could not download libsdl2-dev for SDL2's headers" >&2; return 1; }
  rm -rf .deps/sdl2
  mkdir -p .deps
  dpkg-deb -x "$work"/libsdl2-dev_*.deb .deps/sdl2
  rm -rf "$work"
}

# xterm.js, its image add-on and its attach add-on (the web caller's test), which the xterm.js test loads into its page, through npm at the
# versions (and checksums) of the test's lock file, into .deps/xtermjs/.
install_xtermjs_packages() {
  [ "$set_name" = test ] || return 0
  local here=tests/graphics/xtermjs target=.deps/xtermjs
  if cmp -s "$here/package-lock.json" "$target/installed-from.json" && [ -f "$target/node_modules/.package-lock.json" ]; then
    return 0
  fi
  rm -rf "$target"
  mkdir -p "$target"
  cp "$here/package.json" "$here/package-lock.json" "$target/"
  (cd "$target" && npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "install-dependencies: npm could not install xterm.js's packages into $target" >&2; return 1; }
  cp "$here/package-lock.json" "$target/installed-from.json"
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Debian's Node.js comes without npm; another one (NodeSource's) brings its own and conflicts with Debian's.
[ "$set_name" = test ] && ! command -v npm >/dev/null && missing+=(npm)
if [ ${#missing[@]} -eq 0 ]; then
  fetch_sdl2_headers
  install_xtermjs_packages
  exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# apt's errors in FILE say that another process holds its lock (not that the lock cannot be opened).
held_by_another() { grep '^E: Could not get lock' "$1" | grep -q -v ' - open ('; }

# apt-get with the arguments given. While another package manager (an unattended upgrade, another
# install) holds one of apt's locks, this says so once and tries again every 2 s, for up to half an
# hour: apt-get alone stops at once on the lists' lock of an update (DPkg::Lock::Timeout waits only
# for the dpkg lock of an install). Any other failure is apt's, with its own message.
apt_get() {
  local errors status waited=0 said=""
  errors=$(mktemp)
  while :; do
    status=0
    $sudo apt-get "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] || ! held_by_another "$errors" || [ "$waited" -ge 1800 ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ -z "$said" ]; then
      echo "install-dependencies: waiting for another package manager to finish: $(sed -n -e 's/^E: Could not get lock \(.*\)\. It is held by /the lock \1 is held by /p' -e 't' -e 's/^E: Could not get lock /the lock /p' "$errors" | head -1)" >&2
      said=yes
    fi
    sleep 2
    waited=$((waited + 2))
  done
}

# While the packages install, a policy-rc.d (where the machine has none of its own) tells invoke-rc.d
# and deb-systemd-invoke not to start the services of the packages installed now whose services the
# tests start on their own (OpenSSH's server, HAProxy); those are then disabled too, so that they do
# not start at the next boot either. Others start as they would.
without_their_services() {
  local policy=/usr/sbin/policy-rc.d package own_policy="" scripts=() units=()
  # Only the services of packages installed now: a machine's own sshd or HAProxy is left alone.
  for package in "${missing[@]}"; do
    case $package in
      openssh-server) scripts+=(ssh sshd) units+=(ssh.service ssh.socket) ;;
      haproxy) scripts+=(haproxy) units+=(haproxy.service) ;;
    esac
  done
  if [ ${#scripts[@]} -gt 0 ] && [ ! -e "$policy" ]; then
    own_policy=yes
    printf '#!/bin/sh\n# written by quorvale install-dependencies.sh for one install\ncase "$1" in %s) exit 101 ;; esac\nexit 0\n' \
      "$(IFS='|'; echo "${scripts[*]}")" | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
  fi
  local status=0
  "$@" || status=$?
  [ -n "$own_policy" ] && $sudo rm -f "$policy"
  if [ ${#units[@]} -gt 0 ] && command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    $sudo systemctl disable --now "${units[@]}" >/dev/null 2>&1 || true
  fi
  return "$status"
}

apt_get update -qq
without_their_services apt_get install -y -qq --no-install-recommends "${missing[@]}"
fetch_sdl2_headers
install_xtermjs_packages
