#!/usr/bin/env bash
# The README's "Looking at it" commands, run as they stand in a checkout of the repository's
# .gitignore, in the order a newcomer meets them: after tools/run.sh, whose build/ holds quorvale
# but not the capture tool, so the commands must build it before they use it (a stand-in cmake puts
# the capture tool at build/quorvale-capture for `cmake --build --preset play`). Each succeeds and
# makes its file, and git sees nothing new in the checkout afterwards.
#   bash readme_pictures_test.sh SOURCE_DIR CAPTURE_TOOL
set -euo pipefail
source_dir=$1
capture_tool=$2
if ! command -v ffmpeg >/dev/null || ! command -v git >/dev/null; then
  exec sh "$source_dir/tests/support/missing_tool.sh" "the README's MP4 needs ffmpeg, and the check git (Debian's packages ffmpeg git)"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
checkout=$scratch/checkout
mkdir -p "$checkout/build" "$scratch/bin"
cp "$source_dir/.gitignore" "$checkout/"
cat >"$scratch/bin/cmake" <<STAND_IN
#!/bin/sh
case " \$* " in
  *" --build --preset play "*) ln -sf "$capture_tool" build/quorvale-capture ;;
  *) echo "the README's commands ran cmake \$*, which this test's stand-in does not know" >&2; exit 1 ;;
esac
STAND_IN
chmod +x "$scratch/bin/cmake"
git -C "$checkout" init -q
git -C "$checkout" add .gitignore
git -C "$checkout" -c user.name=test -c user.email=test@localhost commit -q -m "the ignore list"

# The block of shell commands under the heading.
awk '/^## Looking at it/ { section = 1; next }
     /^## / { section = 0 }
     section && /^```sh$/ { block = 1; next }
     section && block && /^```$/ { exit }
     block { print }' "$source_dir/README.md" >"$scratch/commands.sh"
[ -s "$scratch/commands.sh" ] || { echo "FAILED: no commands under the README's \"Looking at it\""; exit 1; }

# Each file the commands name (every FILE of an option's T=FILE or FILE) is made.
(cd "$checkout" && PATH="$scratch/bin:$PATH" bash -e "$scratch/commands.sh") ||
  { echo "FAILED: a command of the README's stopped"; exit 1; }
status=0
for file in $(grep -o -E '[^ =]+\.(png|gif|wav|mp4)' "$scratch/commands.sh" | sort -u); do
  [ -s "$checkout/$file" ] || { echo "FAILED: $file was not made"; status=1; }
done
untracked=$(git -C "$checkout" status --porcelain --untracked-files=all)
if [ -n "$untracked" ]; then
  echo "FAILED: the commands leave files that git sees:"
  echo "$untracked"
  status=1
fi
[ "$status" -eq 0 ] && echo "passed: $(grep -c '^build/quorvale-capture' "$scratch/commands.sh") commands, nothing left for git"
exit "$status"
