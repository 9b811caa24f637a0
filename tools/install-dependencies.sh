#!/usr/bin/env bash
# Installs from Debian what quorvale needs to build, run and test, if it is not there yet.
set -euo pipefail
packages=(build-essential cmake g++ g++-multilib binutils pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev vgabios libvterm-dev libncurses-dev libsdl2-dev libasound2-dev
          dosbox  # the DOS build is played and checked in it
          libpng-dev libgif-dev libx11-dev ffmpeg xvfb openbox xdotool x11-xkb-utils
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
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
