#!/usr/bin/env bash
# The package's own build, as a fresh machine makes it: the package preset (release, installed
# under /usr, no tests) configured into FOLDER, built, and packed by CPack into FOLDER/*.deb. The
# tests of the installed tree and of the package run on what it leaves there.
#   package_build.sh SOURCE_DIR FOLDER
set -euo pipefail
source_dir=${1:?usage: package_build.sh SOURCE_DIR FOLDER} folder=$2
# CPack finds the libraries the programs link through file and dpkg-shlibdeps.
for tool in file dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    exec sh "$source_dir/tests/support/missing_tool.sh" "no $tool for CPack (Debian's packages file, dpkg-dev)"
  fi
done
mkdir -p "$folder"
rm -f "$folder"/*.deb
cd "$source_dir"
step() {  # what, log, command...
  local what=$1 log=$folder/$2
  shift 2
  if ! "$@" >"$log" 2>&1; then
    echo "package build: $what failed ($log):"
    tail -40 "$log"
    exit 1
  fi
}
# A warning is an error, as in the test build: a release build with the page and the .COM.
step "the package preset's configure" configure.log cmake --preset package -B "$folder" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
step "the build" build.log cmake --build "$folder" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
step "CPack" cpack.log cpack --config "$folder/CPackConfig.cmake" -B "$folder"
ls "$folder"/*.deb
