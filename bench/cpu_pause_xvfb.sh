#!/usr/bin/env bash
# CPU while the windowed game is paused, beside CPU at a key wait, in a real
# X server (Xvfb, no window manager, no GPU) with the dummy sound driver:
# the share of one core the game took, how often its threads woke up, at
# the first key wait, paused there (the Pause key), in the intro's first
# scene, and paused in the intro. The goal: paused at or under the key wait.
#   bench/cpu_pause_xvfb.sh [path/to/velnox]   (default: build/velnox)
# VELNOX_BENCH_ARGS (e.g. --mute) adds options to the game's command line.
# Needs Xvfb (Debian package xvfb) and python3; takes about 40 seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/xvfb_common.sh
. "$here/xvfb_common.sh" cpu_pause_xvfb "${1:-}"

SDL_AUDIODRIVER=dummy "$prog" ${VELNOX_BENCH_ARGS:-} >/dev/null 2>"$work/stderr" &
game=$!

ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
wakeups() { cat /proc/"$game"/task/*/status | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n }'; }
# The main thread's alone (the game and the window's events).
main_wakeups() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$game/task/$game/status"; }
hz=$(getconf CLK_TCK)
# Prints the share of one core the game took over the next $2 seconds.
measure() {
  local a b wa wb ma mb
  a=$(ticks)
  wa=$(wakeups)
  ma=$(main_wakeups)
  sleep "$2"
  b=$(ticks)
  wb=$(wakeups)
  mb=$(main_wakeups)
  awk -v what="$1" -v t="$((b - a))" -v hz="$hz" -v s="$2" -v w="$((wb - wa))" -v m="$((mb - ma))" \
    'BEGIN { printf "%-30s %6.2f %% of a core, %6.1f wake-ups/s (main thread %5.1f)\n", what,
             100 * t / (hz * s), w / s, m / s }'
}
keys() { python3 "$here/xkeys.py" "$@"; }

sleep 2
measure "key wait (loading screen)" 8
keys Pause
sleep 1
measure "paused at the key wait" 8
keys x            # goes on; not the game's key: the wait stays
sleep 0.5
keys space        # the intro starts
sleep 1
measure "intro, scene 1 (the name)" 6
keys Pause
sleep 1
measure "paused in the intro" 8
keys x
sleep 0.5
kill -0 "$game" 2>/dev/null || { echo "cpu_pause_xvfb: the game ended early:" >&2; cat "$work/stderr" >&2; exit 1; }
