#!/usr/bin/env bash
# Installs from Debian what quorvale needs to build, run and test, if it is not there yet.
set -euo pipefail
packages=(build-essential cmake g++ g++-multilib binutils pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev vgabios libvterm-dev libncurses-dev libsdl2-dev libasound2-dev
          dosbox  # the DOS build is played and checked in it
          libpng-dev libgif-dev libx11-dev ffmpeg xvfb openbox xdotool x11-xkb-utils
          ansilove  # reads back the capture tool's XBin and BIN files in the tests
          libtelnet-dev  # the callers' telnet line
          libsixel-dev kitty xterm  # the picture in terminals: sixel's encoder, and the terminals it is tested in
          # the web page: clang 19 for wasm32 with wasi-libc and libc++, binaryen's Asyncify; its tests
          clang-19 lld-19 libc++-19-dev-wasm32 libclang-rt-19-dev-wasm32 wasi-libc binaryen nodejs chromium
          libclang-rt-19-dev)  # the same clang's libFuzzer, for the fuzzers
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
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

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
