#!/usr/bin/env bash
# tools/install-dependencies.sh while another package manager holds apt's lock, with stand-ins for
# dpkg-query (one package missing) and apt-get (its lock held for the first tries of each command,
# as apt-get says it): the script says once that it waits and goes on; any other failure of apt-get
# ends it at once with apt's own message and status. (The dos set, which holds dosbox: the test set
# would go on to npm's packages.)
#   bash install_dependencies_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'FAKE'
#!/bin/sh
# Every package is installed but dosbox.
for name; do :; done
[ "$name" = dosbox ] && exit 1
printf 'install ok installed'
FAKE
cat >"$scratch/bin/apt-get" <<'FAKE'
#!/bin/sh
# FAKE_APT: "COMMAND:N" ... the lock is held for the first N tries of COMMAND; "COMMAND:fail" fails
# another way. Each call is logged.
command=$1
[ "$command" = -qq ] && command=$2
for word in "$@"; do case $word in update|install) command=$word ;; esac; done
echo "$command" >>"$FAKE_APT_LOG"
tries=$(grep -c "^$command\$" "$FAKE_APT_LOG")
for rule in $FAKE_APT; do
  case $rule in
    "$command:fail") echo "E: Unable to locate package dosbox" >&2; exit 100 ;;
    "$command:"*)
      if [ "$tries" -le "${rule#*:}" ]; then
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
        exit 100
      fi ;;
  esac
done
echo "apt-get $command done"
FAKE
chmod +x "$scratch/bin/"*

failures=0
# FAKE_APT, the exit status expected, the calls of apt-get expected, what standard error must hold
# and what it must not ('' for nothing).
check() {
  local rules=$1 expected_status=$2 expected_calls=$3 must=$4 must_not=$5 status=0
  : >"$scratch/log"
  FAKE_APT="$rules" FAKE_APT_LOG="$scratch/log" PATH="$scratch/bin:$PATH" \
    bash "$source_dir/tools/install-dependencies.sh" dos >"$scratch/out" 2>"$scratch/err" || status=$?
  local calls
  calls=$(tr '\n' ' ' <"$scratch/log")
  local problem=""
  [ "$status" -eq "$expected_status" ] || problem+=" exit status $status, not $expected_status;"
  [ "$calls" = "$expected_calls" ] || problem+=" apt-get called for '$calls', not '$expected_calls';"
  if [ -n "$must" ] && ! grep -q -e "$must" "$scratch/err"; then problem+=" standard error lacks '$must';"; fi
  if [ -n "$must_not" ] && grep -q -e "$must_not" "$scratch/err"; then problem+=" standard error holds '$must_not';"; fi
  if [ -n "$problem" ]; then
    echo "FAILED with FAKE_APT='$rules':$problem"
    sed 's/^/  stderr: /' "$scratch/err"
    failures=$((failures + 1))
  else
    echo "passed: FAKE_APT='$rules'"
  fi
}

waiting='^install-dependencies: waiting for another package manager to finish: the lock /var/lib/dpkg/lock-frontend is held by process 4242 (unattended-upgr)$'
check "update:1 install:2" 0 "update update install install install " "$waiting" "^E: "
check "" 0 "update install " "" "waiting"
check "install:fail" 100 "update install " "^E: Unable to locate package dosbox$" "waiting"
exit "$failures"
