#!/usr/bin/env bash
# The Windows window's tempo under wine on Xvfb: 119 delays of 10 ms, drawn
# and beeping, against 1.19 s, in several rounds (the goal: within 2 %).
#   bench/tempo_wine.sh [build-windows] [ROUNDS]
# Needs ./setup.sh windows first, wine and Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(realpath "${1:-$here/../build-windows}")
rounds=${2:-5}
[ -f "$dir/velnox_tempo.exe" ] || { echo "tempo_wine: no $dir/velnox_tempo.exe (./setup.sh windows)" >&2; exit 2; }
display=":$((100 + RANDOM % 400))"
Xvfb "$display" -screen 0 1920x1080x24 -br -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
DISPLAY=$display WINEPREFIX=${WINEPREFIX:-$dir/wine-bench} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  SDL_AUDIODRIVER=dummy wine "$dir/velnox_tempo.exe" "$rounds" 2>/dev/null | tr -d '\r'
