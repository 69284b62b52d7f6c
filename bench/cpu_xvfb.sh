#!/usr/bin/env bash
# CPU share of one core taken by the windowed game, run under a virtual X
# display (Xvfb) with SDL's software renderer and the dummy sound driver (the
# speaker is still synthesised): at the first key wait, during the intro's
# third scene, and during play.
#   bench/cpu_xvfb.sh [path/to/velnox]      (default: build/velnox)
# Needs Xvfb (Debian package xvfb) and python3; takes about two and a half
# minutes, since the intro cannot be skipped. With VELNOX_BENCH_SHOTS=DIR the
# screen is saved into DIR at the end of each measurement, to see what was
# measured.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prog=$(realpath "${1:-$here/../build/velnox}")
[ -x "$prog" ] || { echo "cpu_xvfb: no program at $prog" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "cpu_xvfb: Xvfb is not installed (package xvfb)" >&2; exit 2; }

display=":$((100 + RANDOM % 400))"
work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do
  python3 "$here/xkeys.py" 2>/dev/null && break
  sleep 0.1
done

# The game reads VELNOX.BMP from the current folder.
cp "$(dirname "$prog")/VELNOX.BMP" "$work/" 2>/dev/null || true
cd "$work"
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "$prog" >/dev/null 2>"$work/stderr" &
game=$!

ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
hz=$(getconf CLK_TCK)
# Prints the share of one core the game took over the next $2 seconds.
measure() {
  local a b
  a=$(ticks)
  sleep "$2"
  b=$(ticks)
  awk -v what="$1" -v t="$((b - a))" -v hz="$hz" -v s="$2" \
    'BEGIN { printf "%-28s %6.2f %% of a core\n", what, 100 * t / (hz * s) }'
  if [ -n "${VELNOX_BENCH_SHOTS:-}" ]; then
    python3 "$here/xkeys.py" F12 sleep:0.3
    mkdir -p "$VELNOX_BENCH_SHOTS"
    for f in velnox-*.png; do [ -e "$f" ] && mv "$f" "$VELNOX_BENCH_SHOTS/${1%% *}-$f"; done
  fi
}
keys() { python3 "$here/xkeys.py" "$@"; }

sleep 2
measure "key wait (loading screen)" 8
keys space                       # the intro starts; the enemy paints "30 anos" after ~16 s
sleep 25
measure "intro, the enemy painting" 10
# Answer every screen up to the game ahead: they wait in the keyboard buffer
# until the enemy has painted (~115 s after the intro began): curtain, credits, title,
# values, speed 2 (30 ms) and its key, difficulty 1 and its key, instructions.
keys space space space space 2 space 1 space space
sleep 82
# Play: move right, left, and fire now and then.
keys down:Shift_R sleep:3 up:Shift_R down:Alt_L sleep:0.5 up:Alt_L &
player=$!
measure "play" 8
wait "$player"
kill -0 "$game" 2>/dev/null || { echo "cpu_xvfb: the game ended early:" >&2; cat "$work/stderr" >&2; exit 1; }
