#!/usr/bin/env bash
# The page's first picture, and for each phase (the first key wait, the
# intro, play) the CPU share of one core and the wake-ups a second of the
# page in Debian's Chromium, headed on an Xvfb of its own (software
# compositing), each beside a bare page measured over the same seconds: a
# canvas of the same CSS size that stays still at the key wait and changes
# as often as the game's picture does in the intro and in play. The ratio of
# the page to the bare page is the goal (at most 1). Then the time from a key
# to the moved ship on the canvas at the three speeds. The window host is
# measured meanwhile under its own Xvfb (bench/cpu_xvfb.sh) and printed after.
#   bench/cpu_web.sh [BUILD_DIR] [PAGE_DIR]     (defaults: build, build-web)
# Needs the page (./setup.sh web-build), Chromium, Xvfb and tests/web/node_modules
# (npm ci in tests/web); without Xvfb the page runs headless and the window
# host is left out. Takes about four minutes: the play phase waits through
# the intro.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
page=$(realpath "${2:-$here/../build-web}")

window=""
xvfb=""
out=$(mktemp)
cleanup() {
  rm -f "$out"
  [ -n "$window" ] && kill "$window" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
if command -v Xvfb >/dev/null && command -v python3 >/dev/null; then
  "$here/cpu_xvfb.sh" "$build/velnox" >"$out" 2>&1 &
  window=$!
  display=":$((500 + RANDOM % 400))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 50); do
    python3 "$here/xkeys.py" 2>/dev/null && break
    sleep 0.1
  done
else
  unset DISPLAY
  echo "cpu_web: no Xvfb or python3: the page runs headless and the window host is not measured" >&2
fi
node "$here/../tests/web/bench.mjs" --page "$page" --bot "$build/tests/velnox_record_bot" --data "$build"
if [ -n "$window" ]; then
  wait "$window" || true
  window=""
  sed 's/^/window host, /' "$out"
fi
