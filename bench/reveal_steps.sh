#!/usr/bin/env bash
# The reveal's steps on the virtual clock, per adapter: how far apart its clicks start (50 ms each is
# due), from the capture tool's event log.
#   bash bench/reveal_steps.sh [BUILD_DIR]   (default build-release)
set -euo pipefail
build=${1:-build-release}
for adapter in vga ega cga mda; do
  "$build/quorvale-capture" --adapter "$adapter" --time 21:00:00.00 --keys "6s x" --events - 2>/dev/null |
    awk -v adapter="$adapter" '
      $2 == "speaker" && $3 == "on" {
        if (last) { gap = $1 - last; if (gap > most) most = gap; if (!least || gap < least) least = gap; sum += gap; n++ }
        last = $1
      }
      END { printf "%s: %d steps %.2f to %.2f ms apart, %.2f on average (50 due)\n", adapter, n, least / 1000, most / 1000, sum / n / 1000 }'
done
