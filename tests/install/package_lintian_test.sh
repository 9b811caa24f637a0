#!/usr/bin/env bash
# The Debian package that CPack made: its control fields (the one version, the section, Depends
# computed from the linked libraries, the libraries loaded with dlopen recommended, and the three
# relations and the description as the building guide gives them), its contents
# (the copyright and changelog where Debian keeps them) and lintian without an error (which covers
# stripped programs, file modes and the control files); lintian's warnings and notes are printed.
#   package_lintian_test.sh BUILD_FOLDER SOURCE_DIR VERSION
set -euo pipefail
build=${1:?usage: package_lintian_test.sh BUILD_FOLDER SOURCE_DIR VERSION} source_dir=$2 version=$3
missing_tool() { exec sh "$(dirname "$0")/../support/missing_tool.sh" "$1"; }
command -v lintian >/dev/null || missing_tool "no lintian (Debian's package lintian)"
command -v dpkg-parsechangelog >/dev/null || missing_tool "no dpkg-parsechangelog (Debian's package dpkg-dev)"
shopt -s nullglob
packages=("$build"/*.deb)
[ ${#packages[@]} = 1 ] || { echo "package: expected one .deb in $build, found ${#packages[@]}"; exit 1; }
deb=${packages[0]}
problems=()
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = quorvale ] || problems+=("Package is '$(field Package)'")
[ "$(field Version)" = "$version" ] || problems+=("Version is '$(field Version)', the build's is $version")
changelog_version=$(dpkg-parsechangelog -l "$source_dir/dist/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] || problems+=("dist/debian/changelog's last entry is $changelog_version, the build's version $version")
[ "$(field Section)" = misc ] || problems+=("Section is '$(field Section)'")
# The packages a field names, one a line, without their versions.
named() { tr ',|' '\n\n' <<<"$1" | awk '{ print $1 }'; }
# Depends: the libraries the two programs link, as dpkg-shlibdeps names their packages.
depends=$(field Depends)
for library in libc6 libstdc++6 libgcc-s1 libpng16-16 libgif7 libtinfo6; do
  named "$depends" | grep -qxF "$library" || problems+=("Depends lacks $library: $depends")
done
# Recommends: the libraries loaded with dlopen, when a window or the sound is wanted.
recommends=$(field Recommends)
for library in libsdl2-2.0-0 libasound2; do
  named "$recommends" | grep -qxF "$library" || problems+=("Recommends lacks $library: $recommends")
done
# The building guide's table of these relations and its copy of the description, as the package has them.
guide=$source_dir/doc/building.md
guide_named() { named "$(awk -F'|' -v name="\`$1\`" '{ gsub(/ /, "", $2) } $2 == name { print $3 }' "$guide")"; }
for relation in Depends Recommends Suggests; do
  packaged=$(named "$(field "$relation")" | sort)
  guided=$(guide_named "$relation" | sort)
  [ "$packaged" = "$guided" ] ||
    problems+=("doc/building.md's $relation is '$(echo $guided)', the package's '$(echo $packaged)'")
done
guide_description=$(awk '/^Its description/ { found = 1; next }
                         found && /^```$/ { if (inside) exit; inside = 1; next }
                         inside { print }' "$guide")
# dpkg-deb prints the field with its first line after the name; the guide has it as the others, indented.
packaged_description=$(field Description | sed '1s/^/ /')
[ "$packaged_description" = "$guide_description" ] ||
  problems+=("doc/building.md's description differs from the package's: $(diff <(echo "$guide_description") <(echo "$packaged_description") || true)")
contents=$(dpkg-deb -c "$deb")
for file in ./usr/share/doc/quorvale/copyright ./usr/share/doc/quorvale/changelog.gz; do
  grep -qF " $file" <<<"$contents" || problems+=("the package lacks $file")
done

report=$(lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
errors=$(grep -E '^E: ' <<<"$report" || true)
[ -z "$errors" ] || problems+=("lintian's errors: $errors")
if [ ${#problems[@]} -gt 0 ]; then
  printf 'package: %s\n' "${problems[@]}"
  echo "$report"
  exit 1
fi
echo "package: $(basename "$deb"), Depends: $depends; Recommends: $recommends"
echo "lintian: no errors; its warnings and notes:"
grep -E '^[WIP]: ' <<<"$report" || echo "  none"
