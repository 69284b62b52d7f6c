#!/usr/bin/env bash
# The windowed game in a real X server (Xvfb, no window manager, no GPU: the
# host then draws into the window's framebuffer itself) with the dummy sound
# driver (the speaker is still synthesised). Prints, for each phase, the share
# of one core the game took, how often it woke up (the main thread's apart)
# and its thread count, beside the goal (at a key wait under 0.1 % and at most
# 5 wake-ups a second, elsewhere under 1 % and at most 100): the first key
# wait, the intro's first and third scenes, and play with the beam firing; then the
# intro's tempo (its real length up to the curtain's key wait against its
# length in game time, taken from a headless run), the peak memory and the
# time from start to the first picture (start_xvfb.py). Each figure is put
# beside the one measured before the sound slept in silences and before the
# start lost its GPU probe (cpu_xvfb_before.txt, which says how), as a ratio.
#   bench/cpu_xvfb.sh [path/to/velnox]   (default: build/velnox)
# Needs Xvfb (Debian package xvfb) and python3; takes about two and a half
# minutes, since the intro is measured whole. With VELNOX_BENCH_SHOTS=DIR the
# screen is saved into DIR at the end of each measurement, to see what was
# measured.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/xvfb_common.sh
. "$here/xvfb_common.sh" cpu_xvfb "${1:-}"

# The intro's length in game time, from the loading's key to the curtain's
# key wait: the last speaker change of a headless run that ends there.
printf 'key space\n' >intro.txt
"$prog" --headless --script intro.txt --sound-log intro.log >/dev/null 2>&1 || true
intro_ms=$(awk 'END { print $1 }' intro.log)

SDL_AUDIODRIVER=dummy "$prog" >/dev/null 2>"$work/stderr" &
game=$!

# The CPU time of the game's threads so far, in nanoseconds: finer than the
# clock ticks of /proc/PID/stat, of which one in 8 s is already 0.12 %.
cpu_ns() { cat /proc/"$game"/task/*/schedstat | awk '{ n += $1 } END { printf "%.0f", n }'; }
# Times the game's threads went to sleep by themselves so far: its wake-ups.
wakeups() { cat /proc/"$game"/task/*/status | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n }'; }
# The main thread's alone (the game, its presents and the window's events).
main_wakeups() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$game/task/$game/status"; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$game/status"; }
# The figure before the change: before KEY FIELD (1: CPU, 2: wake-ups).
before() { awk -v k="$1" -v f="$2" '$1 == k { print $(f + 1) }' "$here/cpu_xvfb_before.txt"; }
ratio() { awk -v now="$1" -v was="$2" 'BEGIN { if (was > 0) printf "x%.2f", now / was; else print "-" }'; }
# The goal of a phase (key $1): CPU under FIELD 1 %, at most FIELD 2 wake-ups a second.
goal() { case "$1" in keywait) echo "0.1 5" ;; *) echo "1 100" ;; esac; }
# Prints the share of one core the game took over the next $3 seconds, and
# how often it woke, beside the figures before (phase key $2) and the goal.
measure() {
  local a b wa wb ma mb cpu wake main
  a=$(cpu_ns)
  wa=$(wakeups)
  ma=$(main_wakeups)
  sleep "$3"
  b=$(cpu_ns)
  wb=$(wakeups)
  mb=$(main_wakeups)
  cpu=$(awk -v t="$((b - a))" -v s="$3" 'BEGIN { printf "%.3f", 100 * t / (1e9 * s) }')
  wake=$(awk -v w="$((wb - wa))" -v s="$3" 'BEGIN { printf "%.0f", w / s }')
  main=$(awk -v w="$((mb - ma))" -v s="$3" 'BEGIN { printf "%.0f", w / s }')
  printf "%-30s %6.3f %% of a core, %5.0f wake-ups/s (main thread %3.0f), %d threads;" "$1" "$cpu" \
    "$wake" "$main" "$(threads)"
  printf " before %s %%, %s/s: CPU %s, wake-ups %s;" "$(before "$2" 1)" "$(before "$2" 2)" \
    "$(ratio "$cpu" "$(before "$2" 1)")" "$(ratio "$wake" "$(before "$2" 2)")"
  # shellcheck disable=SC2046
  set -- "$@" $(goal "$2")
  awk -v cpu="$cpu" -v wake="$wake" -v gc="$4" -v gw="$5" 'BEGIN {
    printf " goal under %s %%, at most %s/s: %s\n", gc, gw, (cpu < gc && wake <= gw) ? "met" : "NOT met" }'
  if [ -n "${VELNOX_BENCH_SHOTS:-}" ]; then
    python3 "$here/xkeys.py" F12 sleep:0.3
    mkdir -p "$VELNOX_BENCH_SHOTS"
    for f in velnox-*.png; do [ -e "$f" ] && mv "$f" "$VELNOX_BENCH_SHOTS/${1%% *}-$f"; done
  fi
}
keys() { python3 "$here/xkeys.py" "$@"; }
now_ms() { date +%s%3N; }
# Whether the game sits at a key wait: blocked polling the display for
# events (poll or ppoll), where its paced waits sleep in clock_nanosleep.
at_key_wait() {
  local call
  call=$(awk '{ print $1 }' "/proc/$game/syscall" 2>/dev/null || echo running)
  [ "$call" = 7 ] || [ "$call" = 271 ]
}

sleep 2
measure "key wait (loading screen)" keywait 8
start=$(keys down:space stamp up:space)   # the intro starts at the press
sleep 1
measure "intro, scene 1 (the name)" intro1 8
sleep 14                         # scene 3 begins about 16 s after the key
measure "intro, scene 3 (30 anos)" intro3 10
# The curtain's key wait ends the scenes: seen twice 50 ms apart.
while kill -0 "$game" 2>/dev/null; do
  if at_key_wait; then
    sleep 0.05
    at_key_wait && break
  fi
  sleep 0.02
done
end=$(( $(now_ms) - 50 ))
# Curtain, credits, title, values, speed 2 (30 ms) and its key, difficulty 1
# and its key, instructions: the playfield comes.
keys space sleep:1 space sleep:0.5 space sleep:0.5 space sleep:0.5 2 space 1 space space
sleep 2
# Play: move right with the beam firing, then left.
keys down:Shift_R down:Alt_L sleep:4 up:Shift_R down:Shift_L sleep:4 up:Shift_L up:Alt_L &
player=$!
measure "play, firing" play 8
wait "$player"
kill -0 "$game" 2>/dev/null || { echo "cpu_xvfb: the game ended early:" >&2; cat "$work/stderr" >&2; exit 1; }
awk -v real="$((end - start))" -v game="$intro_ms" 'BEGIN {
  printf "intro tempo                    %.0f ms in the window for %.0f ms of game time: %+.2f %%\n",
         real, game, 100 * (real / game - 1) }'
peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$game/status")
printf "peak memory                    %s MB (goal: under 40 MB); before %s MB: %s\n" "$peak" \
  "$(before memory 1)" "$(ratio "$peak" "$(before memory 1)")"
kill "$game" 2>/dev/null || true
first=$(python3 "$here/start_xvfb.py" "$prog" 10)
echo "$first"
ms=$(echo "$first" | awk '{ for (i = 1; i < NF; ++i) if ($i == "median") print $(i + 1) }')
printf "start to first picture         before %s ms: %s\n" "$(before start 1)" "$(ratio "$ms" "$(before start 1)")"
