#!/bin/sh
# Stands in for tests that need a tool that is not installed: says why and is skipped (exit status
# 77, which CTest counts as a skip), or fails where CI is set, since there every tool is installed.
#   missing_tool.sh WHY
echo "$1"
if [ -n "${CI+set}" ]; then
  echo "CI is set, where every tool is installed: a missing one is a failure"
  exit 1
fi
exit 77
