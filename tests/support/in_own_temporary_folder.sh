#!/usr/bin/env bash
# Runs a test's command in a temporary folder of its own, as the GoogleTest programs' main does
# (test_main.cpp): made fresh under the system's (TMPDIR, else /tmp), named by TMPDIR and
# TEST_TMPDIR for the command and everything it starts, and removed when it ends. Its exit status
# is the command's.
#   in_own_temporary_folder.sh COMMAND [ARGUMENT...]
set -uo pipefail
folder=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-test-XXXXXX") || exit 1
trap 'rm -rf "$folder"' EXIT
TMPDIR=$folder TEST_TMPDIR=$folder/ "$@"
