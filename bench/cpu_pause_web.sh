#!/usr/bin/env bash
# The page's CPU while paused (at the loading's key wait, in the intro and in
# play) beside its CPU at the key wait, in Debian's Chromium; the window's
# figures are bench/cpu_pause_xvfb.sh's.
#   bench/cpu_pause_web.sh [PAGE_DIR] [SECONDS]     (defaults: build-web, 10)
# Needs the page (./setup.sh web-build), Chromium and tests/web/node_modules
# (npm ci in tests/web). Takes about a minute.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
page=$(realpath "${1:-$here/../build-web}")
exec node "$here/../tests/web/bench_pause.mjs" --page "$page" --seconds "${2:-10}"
