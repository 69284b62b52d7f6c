#!/usr/bin/env bash
# The page's first picture, and the CPU share of one core taken by the page
# in Debian's Chromium (its renderer process: at the first key wait, in the
# intro and in play), measured beside
# the window host under Xvfb (bench/cpu_xvfb.sh) in the same run.
#   bench/cpu_web.sh [BUILD_DIR] [PAGE_DIR]     (defaults: build, build-web)
# Needs the page (./setup.sh web-build), Chromium and tests/web/node_modules
# (npm ci in tests/web); the window host's half needs xvfb and python3 and is
# left out without them. Takes about two and a half minutes: both halves wait
# through the intro to play.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
page=$(realpath "${2:-$here/../build-web}")

window=""
out=$(mktemp)
trap 'rm -f "$out"; [ -n "$window" ] && kill "$window" 2>/dev/null || true' EXIT
if command -v Xvfb >/dev/null && command -v python3 >/dev/null; then
  "$here/cpu_xvfb.sh" "$build/velnox" >"$out" 2>&1 &
  window=$!
else
  echo "cpu_web: no Xvfb or python3: the window host is not measured" >&2
fi
node "$here/../tests/web/bench.mjs" --page "$page" --bot "$build/tests/velnox_record_bot" --data "$build"
if [ -n "$window" ]; then
  wait "$window" || true
  window=""
  sed 's/^/window host, /' "$out"
fi
