#!/usr/bin/env bash
# What each set of tools/install-dependencies.sh costs on a fresh Debian 12, and how long the first
# build takes after the install on two cores: a minimal Debian 12 made with debootstrap in FOLDER
# (as root, with Debian's mirror reachable), this checkout cloned into it.
#   sudo bash bench/install/fresh_debian.sh FOLDER [play|web|all]   (play unless given)
# Prints apt's download and installed sizes beyond the compiler and CMake for each set, then the
# first build's time: run.sh's (play), and with `web` or `all` the page's (run-web.sh's build).
set -euo pipefail
folder=${1:?usage: fresh_debian.sh FOLDER [play|web|all]}
which=${2:-play}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh_debian: run it as root (debootstrap, chroot)" >&2; exit 1; }
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -d "$folder/etc" ] || debootstrap --variant=minbase bookworm "$folder" "${mirror:-http://deb.debian.org/debian}" >/dev/null
cp /etc/resolv.conf "$folder/etc/"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$folder/etc/apt/sources.list.d/"
  rm -f "$folder/etc/apt/sources.list"
fi
mountpoint -q "$folder/proc" || mount -t proc proc "$folder/proc"
trap 'umount "$folder/proc" 2>/dev/null || true' EXIT
in_debian() { chroot "$folder" env DEBIAN_FRONTEND=noninteractive bash -c "$1"; }
in_debian "apt-get update -qq"

# apt's own summary of an install that is not carried out.
sizes() { in_debian "apt-get install --no-install-recommends --assume-no $* 2>&1" | sed -n -e 's/^Need to get \(.*\) of archives\./\1 to download/p' -e 's/^After this operation, \(.*\) of additional disk space will be used\./\1 installed/p' | paste -sd, -; }
# The test set adds npm where Node.js came without it, as Debian's does.
sets() { bash "$source_dir/tools/install-dependencies.sh" "$1" --list | tr '\n' ' '; [ "$1" != test ] || echo npm; }
echo "the compiler and CMake: $(sizes build-essential cmake)"
in_debian "apt-get install -y -qq --no-install-recommends build-essential cmake >/dev/null"
for set in play web dos package test; do
  echo "$set, beyond them: $(sizes "$(sets "$set")") (+ SDL2's headers for play: libsdl2-dev's .deb, 1 MB)"
done

rm -rf "$folder/root/quorvale"
git clone -q "$source_dir" "$folder/root/quorvale"
in_debian "cd /root/quorvale && bash tools/install-dependencies.sh play >/dev/null"
# Live in a terminal (script's pseudo-terminal), as a person starts it: from the command to the end
# of its first second of play (QUORVALE_UNTIL), less that second.
start=$(date +%s.%N)
in_debian "cd /root/quorvale && TERM=xterm-256color QUORVALE_UNTIL=1s script -qec 'taskset -c 0,1 bash tools/run.sh' /dev/null >/dev/null 2>&1"
echo "tools/run.sh after its install, on two cores: $(echo "$(date +%s.%N) - $start - 1" | bc) s to the page it plays"
if [ "$which" != play ]; then
  in_debian "cd /root/quorvale && bash tools/install-dependencies.sh web >/dev/null && rm -rf build"
  start=$(date +%s.%N)
  in_debian "cd /root/quorvale && taskset -c 0,1 cmake --preset web >/dev/null 2>&1 && taskset -c 0,1 cmake --build --preset web -j2 >/dev/null 2>&1"
  echo "tools/run-web.sh's build after its install, on two cores: $(echo "$(date +%s.%N) - $start" | bc) s"
fi
