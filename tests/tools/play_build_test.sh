#!/usr/bin/env bash
# What playing needs and nothing more: the play set of tools/install-dependencies.sh names none of
# the packages only the tests, the page or the DOS build need; and the play configuration, in a
# fresh build folder, builds the two programs, which play (headless, as tools/run.sh plays where
# there is neither a terminal nor a display).
#   play_build_test.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: play_build_test.sh SOURCE_DIR}
cd "$source_dir"
problem=""

play=$(bash tools/install-dependencies.sh play --list)
for package in $play; do
  case "$package" in
    chromium* | xvfb | openbox | xdotool | dosbox | clang-* | llvm-* | lld-* | libclang-* | nodejs | binaryen | \
      wasi-libc | ffmpeg | kitty | xterm | ansilove | g++-multilib | libgtest-dev | libgmock-dev | \
      libbenchmark-dev | libvterm-dev | libsdl2-dev)
      problem+=" the play set names $package, which playing does not need;" ;;
  esac
done
for needed in build-essential cmake vgabios libsdl2-2.0-0; do
  grep -qx "$needed" <<<"$play" || problem+=" the play set lacks $needed;"
done

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
# A warning is an error here, as in the test build: this release build is where g++ 12's -O3
# warnings show.
if ! cmake --preset play -B "$build" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$build/configure.log" 2>&1; then
  problem+=" the play configuration failed (see below);"
  cat "$build/configure.log"
elif ! cmake --build "$build" -j"$(nproc)" --target quorvale quorvale-capture >"$build/build.log" 2>&1; then
  problem+=" the play build failed;"
  tail -30 "$build/build.log"
else
  # What tools/run.sh prints with neither a terminal nor a display: the last page's characters,
  # then how to play it live.
  page=$(bash tools/print_last_page.sh "$build/quorvale-capture" 2>&1) || problem+=" tools/print_last_page.sh failed;"
  grep -q "^%% coded by" <<<"$page" || problem+=" the page it left shows no credits;"
  grep -q "( quorvale ) ( +46" <<<"$page" || problem+=" the page it left shows no status row;"
  ! grep -Eq '^([0-9A-F]{2}){80}$' <<<"$page" || problem+=" the page's attributes were printed too;"
  ! grep -q '^mode=' <<<"$page" || problem+=" the page's header was printed too;"
  [ "$(wc -l <<<"$page")" -eq 4 ] || problem+=" not the credits, a blank line, the status row and one line more;"
  tail -1 <<<"$page" | grep -q "^quorvale: .* to play it live, with sound, run bash tools/run.sh in a terminal or on a desktop$" ||
    problem+=" the last line does not say how to play it live;"
  "$build/quorvale" --version | grep -q "^quorvale " || problem+=" quorvale --version said nothing;"
fi

if [ -n "$problem" ]; then
  echo "play build:$problem"
  exit 1
fi
echo "play build: the play set names only what playing needs; a fresh play build plays"
