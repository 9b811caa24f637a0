#!/usr/bin/env bash
# The manual pages as man shows them, silent everywhere: groff with every warning, mandoc's lint
# down to its notes on style (line lengths, sentences, cross references, looked up beside the
# pages), and man itself.
#   manual_pages_test.sh MAN1_DIR PAGE...
set -euo pipefail
dir=${1:?usage: manual_pages_test.sh MAN1_DIR PAGE...}
shift
for tool in groff mandoc man; do
  if ! command -v "$tool" >/dev/null; then
    exec sh "$(dirname "$0")/../support/missing_tool.sh" "no $tool (Debian's packages groff-base, mandoc, man-db)"
  fi
done
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir "$tree/man1"
problems=()
for name in "$@"; do
  [ -f "$dir/$name" ] || { problems+=("$name: not made in $dir"); continue; }
  cp "$dir/$name" "$tree/man1/"
done
for name in "$@"; do
  page=$tree/man1/$name
  [ -f "$page" ] || continue
  said=$(groff -ww -z -mandoc "$page" 2>&1) || problems+=("$name: groff failed")
  [ -z "$said" ] || problems+=("$name: groff -ww: $said")
  # mandoc also says where its own index of installed pages is out of date: not the page's doing.
  said=$(mandoc -T lint -W style -m "$tree" "$page" 2>&1 | grep -v 'outdated mandoc.db' || true)
  [ -z "$said" ] || problems+=("$name: mandoc -T lint: $said")
  said=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null) || problems+=("$name: man -l failed")
  [ -z "$said" ] || problems+=("$name: man -l: $said")
done
if [ ${#problems[@]} -gt 0 ]; then
  printf '%s\n' "${problems[@]}"
  exit 1
fi
echo "manual pages: $* render without a warning"
