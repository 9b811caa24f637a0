#!/usr/bin/env bash
# tools/run-dosbox.sh on an X server of its own (Xvfb, 1920x1080): DOSBox's window is twice VGA's
# 720x400 and the title screen fills it (read back from the screen once the status row is drawn);
# the terminal gets the script's own lines, DOSBox's messages (its banner, ALSA's complaints here,
# where there is no sound card) go to the log.
#   bash run_dosbox_window_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
for tool in dosbox Xvfb xdotool ffmpeg; do
  command -v "$tool" >/dev/null ||
    exec sh "$source_dir/tests/support/missing_tool.sh" "DOSBox's window needs $tool (Debian's packages dosbox xvfb xdotool ffmpeg)"
done
scratch=$(mktemp -d)
xvfb="" script=""
finish() {
  [ -z "$script" ] || { pkill -KILL -P "$script" -x dosbox 2>/dev/null || true; wait "$script" 2>/dev/null || true; }
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap finish EXIT

# Xvfb on a free display. Two servers starting at once can both go for the same number, and the
# loser ends ("server already running"): then another try.
for _ in 1 2 3 4 5; do
  : >"$scratch/display"
  # -noreset: without it the server resets whenever its last client leaves, and refuses connections
  # meanwhile; SDL connects twice at DOSBox's start, and its second try can fall into that reset
  # ("Couldn't open X11 display").
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break; sleep 0.1; done
  [ -s "$scratch/display" ] && break
  kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; xvfb=""
  sleep 0.5
done
[ -s "$scratch/display" ] || { echo "FAILED: Xvfb did not start:"; sed 's/^/  /' "$scratch/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$scratch/display")
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

start_script() {
  bash "$source_dir/tools/run-dosbox.sh" --build "$build_dir" >"$scratch/terminal" 2>&1 &
  script=$!
}
start_script
tries=1
# DOSBox's window (it makes a new one when it sets the size it shows at): its geometry as X, Y,
# WIDTH and HEIGHT, false while there is none.
find_window() {
  local window
  window=$(xdotool search --name '^DOSBox' 2>/dev/null | tail -1) && [ -n "$window" ] &&
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" && [ -n "${WIDTH:-}" ]
}
# On a loaded two-core machine DOSBox can take long to open its window: wait while it runs, up to 90 s.
# Seen in CI, rarely, under ctest: DOSBox ends at once with "Couldn't open X11 display" on a server
# that takes other clients. That is the X connection, not what this test looks at: once more, saying so.
for _ in $(seq 900); do
  find_window && break
  if ! kill -0 "$script" 2>/dev/null; then  # the script ended: DOSBox is gone
    grep -q "Couldn't open X11 display" "$build_dir/dosbox.log" 2>/dev/null && [ "$tries" -lt 3 ] || break
    echo "note: DOSBox could not open $DISPLAY; starting it again"
    wait "$script" 2>/dev/null || true
    tries=$((tries + 1))
    start_script
  fi
  sleep 0.1
done
if ! find_window; then
  echo "FAILED: no DOSBox window"
  sed 's/^/  terminal: /' "$scratch/terminal"
  pgrep -a -P "$script" || echo "  DOSBox is not running"
  echo "  windows on $DISPLAY: $(xdotool search --name . getwindowname %@ 2>&1 | tr '\n' '|')"
  [ -f "$build_dir/dosbox.log" ] && grep -v '^ALSA lib ' "$build_dir/dosbox.log" | tail -n 20 | sed 's/^/  dosbox.log: /'
  sed 's/^/  xvfb: /' "$scratch/xvfb.log" | tail -n 10
  exit 1
fi

# The bounding box of what is not black in the window: "left top right bottom".
lit_box() {
  ffmpeg -loglevel error -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 \
         -f rawvideo -pix_fmt gray - | od -An -v -tu1 -w"$WIDTH" |
    awk '{ for (x = 1; x <= NF; ++x) if ($x > 24) { if (!seen || x < l) l = x; if (x > r) r = x;
                                               if (!seen) t = NR; b = NR; seen = 1 } }
         END { print l - 1, t - 1, r - 1, b - 1 }'
}
# The title screen, once the reveal has drawn the status row across the bottom, covers the window
# edge to edge: the picture is scaled to the window, not shown at its own size in a corner of it.
covers_window() {
  read -r left top right bottom <<<"$box"
  [ "$left" -le $((WIDTH / 20)) ] && [ "$right" -ge $((WIDTH * 19 / 20)) ] && [ "$top" -le $((HEIGHT / 20)) ] &&
    [ "$bottom" -ge $((HEIGHT * 9 / 10)) ]
}
status=0
box=""
for _ in $(seq 60); do
  find_window || continue
  box=$(lit_box)
  [ "${WIDTH}x${HEIGHT}" = 1440x800 ] && covers_window && break
  sleep 0.5
done
[ "${WIDTH}x${HEIGHT}" = 1440x800 ] || { echo "FAILED: the window is ${WIDTH}x${HEIGHT}, not 1440x800"; status=1; }
covers_window || { echo "FAILED: the title screen covers $box of the ${WIDTH}x${HEIGHT} window, not all of it"; status=1; }

pkill -KILL -P "$script" -x dosbox
wait "$script" || true
script=""
if grep -q -E '^(ALSA lib|DOSBox version|CONFIG:|MIXER:)' "$scratch/terminal"; then
  echo "FAILED: DOSBox's own messages reached the terminal:"
  sed 's/^/  /' "$scratch/terminal"
  status=1
fi
grep -q "DOSBox's own messages go to $build_dir/dosbox.log" "$scratch/terminal" ||
  { echo "FAILED: the script does not say where DOSBox's messages go"; sed 's/^/  /' "$scratch/terminal"; status=1; }
grep -q '^DOSBox version' "$build_dir/dosbox.log" || { echo "FAILED: $build_dir/dosbox.log lacks DOSBox's banner"; status=1; }
[ "$status" -eq 0 ] && echo "passed: a ${WIDTH}x${HEIGHT} window, the title screen over $box of it, DOSBox's messages in the log"
exit "$status"
