#!/usr/bin/env bash
# The capture tool's commands of the README (its table of ways to see it) and of the recordings
# guide's "Looking at it", run as they stand in a checkout of the repository's .gitignore, in the
# order a newcomer meets them: after tools/run.sh, whose build/ holds quorvale
# but not the capture tool, so the commands must build it before they use it (a stand-in cmake puts
# the capture tool at build/quorvale-capture for `cmake --build --preset play`). Each succeeds and
# makes its file, and git sees nothing new in the checkout afterwards.
#   bash readme_commands_test.sh SOURCE_DIR CAPTURE_TOOL
set -euo pipefail
source_dir=$1
capture_tool=$2
if ! command -v ffmpeg >/dev/null || ! command -v git >/dev/null; then
  exec sh "$source_dir/tests/support/missing_tool.sh" "the guide's MP4 needs ffmpeg, and the check git (Debian's packages ffmpeg git)"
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
  *) echo "the commands ran cmake \$*, which this test's stand-in does not know" >&2; exit 1 ;;
esac
STAND_IN
chmod +x "$scratch/bin/cmake"
git -C "$checkout" init -q
git -C "$checkout" add .gitignore
git -C "$checkout" -c user.name=test -c user.email=test@localhost commit -q -m "the ignore list"

# The README's commands that use the capture tool (code in its table), then the block of shell
# commands under the guide's heading.
grep -o '`[^`]*build/quorvale-capture[^`]*`' "$source_dir/README.md" | tr -d '`' >"$scratch/commands.sh"
[ -s "$scratch/commands.sh" ] || { echo "FAILED: no command of the capture tool's in the README"; exit 1; }
readme_commands=$(wc -l <"$scratch/commands.sh")
awk '/^## Looking at it/ { section = 1; next }
     /^## / { section = 0 }
     section && /^```sh$/ { block = 1; next }
     section && block && /^```$/ { exit }
     block { print }' "$source_dir/doc/recordings.md" >>"$scratch/commands.sh"
[ "$(wc -l <"$scratch/commands.sh")" -gt "$readme_commands" ] ||
  { echo "FAILED: no commands under doc/recordings.md's \"Looking at it\""; exit 1; }

# Each file the commands name (every FILE of an option's T=FILE or FILE) is made.
(cd "$checkout" && PATH="$scratch/bin:$PATH" bash -e "$scratch/commands.sh") ||
  { echo "FAILED: one of the commands stopped"; exit 1; }
status=0
for file in $(grep -o -E '[^ =]+\.(png|gif|wav|mp4|ans|xb|bin)' "$scratch/commands.sh" | sort -u); do
  [ -s "$checkout/$file" ] || { echo "FAILED: $file was not made"; status=1; }
done
untracked=$(git -C "$checkout" status --porcelain --untracked-files=all)
if [ -n "$untracked" ]; then
  echo "FAILED: the commands leave files that git sees:"
  echo "$untracked"
  status=1
fi
[ "$status" -eq 0 ] && echo "passed: $(grep -c 'build/quorvale-capture' "$scratch/commands.sh") commands, nothing left for git"
exit "$status"
