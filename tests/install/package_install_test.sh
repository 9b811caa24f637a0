#!/usr/bin/env bash
# The Debian package on this machine, as a person takes it: installed with apt-get (which brings
# its dependencies), quorvale-capture and quorvale played from PATH, both manual pages found by
# man, and then purged: every file the package listed gone, and every folder, unless another
# package keeps it. Installing needs root: as anyone else this is skipped (and fails where CI is
# set, since CI runs as root). One at a time on a machine, whatever runs it.
#   package_install_test.sh BUILD_FOLDER VERSION
set -euo pipefail
build=${1:?usage: package_install_test.sh BUILD_FOLDER VERSION} version=$2
missing_tool() { exec sh "$(dirname "$0")/../support/missing_tool.sh" "$1"; }
[ "$(id -u)" = 0 ] || missing_tool "not root: installing the package needs root"
command -v apt-get >/dev/null && command -v man >/dev/null || missing_tool "no apt-get or man (Debian's packages apt, man-db)"
shopt -s nullglob
packages=("$build"/*.deb)
[ ${#packages[@]} = 1 ] || { echo "package: expected one .deb in $build, found ${#packages[@]}"; exit 1; }
deb=$(realpath "${packages[0]}")

exec 9>/var/lock/quorvale-package-test.lock
flock -w 900 9 || { echo "package: another run of this test holds /var/lock/quorvale-package-test.lock"; exit 1; }
installed() { dpkg-query -W -f='${Status}' quorvale 2>/dev/null | grep -q 'ok installed'; }
if installed; then
  echo "package: quorvale is installed on this machine already; this test installs and purges its own, so remove it first (apt-get purge quorvale)"
  exit 1
fi
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@"; }
log=$(mktemp)
trap 'installed && apt purge quorvale >/dev/null 2>&1; rm -f "$log"' EXIT
problems=()

apt install --no-install-recommends "$deb" >"$log" 2>&1 || { echo "package: apt-get install failed:"; cat "$log"; exit 1; }
listed=$(dpkg -L quorvale)
[ "$(dpkg-query -W -f='${Version}' quorvale)" = "$version" ] || problems+=("the installed version is not $version")

for program in quorvale quorvale-capture; do
  where=$(command -v "$program" || true)
  grep -qxF "$where" <<<"$listed" || problems+=("$program on PATH is '$where', not the package's")
  [ "$("$program" --version)" = "$program $version" ] || problems+=("$program --version does not say $version")
  page=$(man -w "$program" 2>&1) || problems+=("man -w $program: $page")
  grep -qxF "$page" <<<"$listed" || problems+=("man finds $program's page at '$page', not the package's")
done
page=$(quorvale-capture --time 21:00:00.00 --keys "5s x" --text exit=- 2>&1) || problems+=("quorvale-capture --text exit=- failed: $page")
grep -q "coded by" <<<"$page" || problems+=("quorvale-capture's last page shows no credits")
status=0
script -qec "env QUORVALE_UNTIL=2s TERM=xterm quorvale --terminal --mute" /dev/null </dev/null >/dev/null || status=$?
[ "$status" = 124 ] || problems+=("quorvale from PATH in a pseudo-terminal ended with $status, not 124 at QUORVALE_UNTIL")
rendered=$(MANWIDTH=80 man quorvale 2>&1 | col -b)
grep -q "quorvale-capture(1)" <<<"$rendered" || problems+=("man quorvale shows no SEE ALSO quorvale-capture(1)")

apt purge quorvale >"$log" 2>&1 || { echo "package: apt-get purge failed:"; cat "$log"; exit 1; }
installed && problems+=("quorvale is still installed after the purge")
left=()
while read -r path; do
  [ "$path" = /. ] && continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  left+=("$path")
done <<<"$listed"
[ ${#left[@]} = 0 ] || problems+=("left after the purge: ${left[*]}")

if [ ${#problems[@]} -gt 0 ]; then
  printf 'package: %s\n' "${problems[@]}"
  exit 1
fi
echo "package: installed, played from PATH, both manual pages found, purged; none of its $(wc -l <<<"$listed") paths left"
