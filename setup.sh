#!/usr/bin/env bash
# Installs what VELNOX needs on Debian, builds it, and plays or tests it.
# Each build is a preset of CMakePresets.json (cmake --list-presets).
#   ./setup.sh play [options]   build (preset play, build/) and start the game
#   ./setup.sh test             build (preset ci, build/) and run the whole
#                               test suite (with the Windows program under
#                               wine), then the Release and clang builds,
#                               the fuzz targets and the suite under sanitizers
#                               (VELNOX_QUICK=1 leaves those out)
#   ./setup.sh build            only install and build (preset play)
#   ./setup.sh web              build the page (build-web/) and serve it at
#                               http://127.0.0.1:8080/ until Ctrl-C
#   ./setup.sh web-build        only build the page (preset web)
#   ./setup.sh web-serve        only serve the page built before
#   ./setup.sh windows          cross-build velnox.exe and velnox-windows.zip
#                               (tools/windows.sh)
set -euo pipefail
cd "$(dirname "$0")"

# What building and playing need: the compiler and CMake, SDL2, Xlib's
# headers (fullscreen without a window manager), the console font the 8 x 8
# face is made from at build time, and the stroked fonts the game loads.
PLAY_PACKAGES=(cmake g++ make pkg-config gzip libsdl2-dev libx11-dev
               hershey-fonts-data console-setup-linux
               # libpng for the build's icon tool (the program itself writes
               # its PNG files without a library).
               libpng-dev)
# What the checks add: GoogleTest and Benchmark, clang (the clang and fuzz
# builds; its sanitizer runtime is added by clang's version, see
# sanitizer_runtime), Xvfb and what the window checks drive it with, and the
# tools of the install, package, manual page and metadata checks.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev clang xvfb python3 libxtst6
               dpkg-dev groff-base appstream desktop-file-utils)
# The page: Debian's emscripten, the acorn its optimizer needs, the stroked
# fonts it builds in, and busybox's httpd to serve it.
WEB_PACKAGES=(emscripten node-acorn cmake g++ make gzip hershey-fonts-data console-setup-linux busybox)
# The browser tests: Debian's Chromium, driven by playwright-core from npm.
WEB_TEST_PACKAGES=(chromium)
# The folder of the presets play and ci (where build/velnox lies).
BUILD=build
JOBS=$(nproc)
WEB_BUILD=${VELNOX_WEB_BUILD_DIR:-build-wasm}
WEB_OUT=${VELNOX_WEB_OUT:-build-web}
WEB_PORT=${VELNOX_WEB_PORT:-8080}
WEB_ADDR=${VELNOX_WEB_ADDR:-127.0.0.1}

# shellcheck source=tools/install_missing.sh
. tools/install_missing.sh

# The sanitizers' and libFuzzer's runtime of the clang installed
# (libclang-rt-<major>-dev).
sanitizer_runtime() {
  echo "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
}

# Configures and builds a preset: `build play`, `build ci` (warnings as
# errors, for the project's own checks).
build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$JOBS"
}

# The page, in build-web/: emscripten's build in its own folder, the page's
# files put together in build-web/. The optimizer finds Debian's acorn only
# through NODE_PATH when the node on PATH is not Debian's own. Through the
# preset named (web, or web-ci with warnings as errors), in these folders.
web_build() {
  local preset=$1
  shift
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  cmake --preset "$preset" -B "$WEB_BUILD" -DVELNOX_WEB_OUT="$PWD/$WEB_OUT" "$@" >/dev/null
  cmake --build "$WEB_BUILD" -j "$JOBS"
}

# What the browser tests need besides the page: Chromium, node and npm (the
# machine's own when it has them), and tests/web's npm packages as locked.
web_test_setup() {
  install_missing "${WEB_TEST_PACKAGES[@]}"
  command -v node >/dev/null || install_missing nodejs
  command -v npm >/dev/null || install_missing npm
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
}

# Serves build-web/ with busybox's httpd (told the type of .wasm files), on
# this machine only unless VELNOX_WEB_ADDR says otherwise (0.0.0.0 for a
# phone on the same network; localhost, an IPv4 address, or an IPv6 one as
# ::1 or [::1]). Only the folder's regular files are served: they are copied
# into a temporary folder (a link placed in build-web/ is left out), which
# is removed however the server ends. The URL is printed once the server
# listens, and names the address it really serves.
WEB_TMP=
WEB_SERVER=
web_cleanup() {
  if [ -n "$WEB_SERVER" ]; then kill "$WEB_SERVER" 2>/dev/null || true; wait "$WEB_SERVER" 2>/dev/null || true; fi
  WEB_SERVER=
  if [ -n "$WEB_TMP" ]; then rm -rf "$WEB_TMP"; fi
  WEB_TMP=
}

web_serve() {
  local addr=$WEB_ADDR port=$WEB_PORT listen host probe
  case $port in
    '' | *[!0-9]* | 0*) echo "setup.sh: VELNOX_WEB_PORT must be a port number from 1 to 65535, not '$port'" >&2; return 2 ;;
  esac
  if [ "$port" -gt 65535 ]; then
    echo "setup.sh: VELNOX_WEB_PORT must be a port number from 1 to 65535, not '$port'" >&2
    return 2
  fi
  if [ "$addr" = localhost ]; then
    listen="127.0.0.1:$port" host=localhost probe=127.0.0.1
  elif [[ $addr =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})$ ]] &&
       [ "${BASH_REMATCH[1]}" -le 255 ] && [ "${BASH_REMATCH[2]}" -le 255 ] &&
       [ "${BASH_REMATCH[3]}" -le 255 ] && [ "${BASH_REMATCH[4]}" -le 255 ]; then
    listen="$addr:$port" host=$addr probe=$addr
    if [ "$addr" = 0.0.0.0 ]; then
      # Every address of the machine: the URL gives its first one.
      host=$(hostname -I 2>/dev/null | awk '{ print $1 }')
      [ -n "$host" ] || host=127.0.0.1
      probe=127.0.0.1
    fi
  elif [[ $addr =~ ^\[?([0-9A-Fa-f:]*:[0-9A-Fa-f:.]*)\]?$ ]]; then
    listen="[${BASH_REMATCH[1]}]:$port" host="[${BASH_REMATCH[1]}]" probe=${BASH_REMATCH[1]}
    [ "$probe" != :: ] || probe=::1
  else
    echo "setup.sh: VELNOX_WEB_ADDR must be localhost, an IPv4 address or an IPv6 address, not '$addr'" >&2
    return 2
  fi
  if [ ! -f "$WEB_OUT/index.html" ]; then
    echo "setup.sh: $WEB_OUT/index.html is missing (./setup.sh web-build makes it)" >&2
    return 2
  fi

  trap web_cleanup EXIT
  trap 'web_cleanup; exit 130' INT
  trap 'web_cleanup; exit 143' TERM HUP
  WEB_TMP=$(mktemp -d)
  printf '.wasm:application/wasm\n.js:text/javascript\n.css:text/css\n' >"$WEB_TMP/httpd.conf"
  mkdir "$WEB_TMP/root"
  (cd "$WEB_OUT" && find . -type f -exec cp --parents -p {} "$WEB_TMP/root" \;)
  if (exec 3<>"/dev/tcp/$probe/$port") 2>/dev/null; then
    echo "setup.sh: cannot serve on $listen: the port is taken" >&2
    return 1
  fi
  busybox httpd -f -p "$listen" -h "$WEB_TMP/root" -c "$WEB_TMP/httpd.conf" &
  WEB_SERVER=$!
  # Listening, or ended at once (a port taken, an address not of this machine).
  local tries=0
  until (exec 3<>"/dev/tcp/$probe/$port") 2>/dev/null && kill -0 "$WEB_SERVER" 2>/dev/null; do
    if ! kill -0 "$WEB_SERVER" 2>/dev/null; then
      wait "$WEB_SERVER" 2>/dev/null
      WEB_SERVER=
      echo "setup.sh: cannot serve on $listen (the port taken, or an address not of this machine)" >&2
      return 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 500 ]; then
      echo "setup.sh: the server on $listen does not answer" >&2
      return 1
    fi
    sleep 0.02
  done
  echo "VELNOX in a browser: http://$host:$port/ (Ctrl-C stops the server)"
  wait "$WEB_SERVER"
}

# The soak's figures, summed by name over the key=value lines its shards
# leave in the build folder.
soak_figures() {
  cat "$1"/soak-shard*.txt 2>/dev/null |
  awk -F= 'NF == 2 { sum[$1] += $2 }
       END { if (sum["games"]) printf "soak: %d games, %d frames, %d waves, %d won, %d records beaten, %.1f s\n",
                                      sum["games"], sum["frames"], sum["waves"], sum["won"],
                                      sum["records_beaten"], sum["seconds"] }'
}

# The browser tests' figures (the page's weight, its first picture, the
# tempo and the sound), as the test wrote them.
web_figures() {
  [ -f "$1/web-figures.txt" ] && sed 's/^/web: /' "$1/web-figures.txt"
  return 0
}

# The whole suite again, built with the address and undefined-behaviour
# sanitizers (preset sanitizers, build-asan/); the browser tests, which test
# the page, are not run again.
sanitizer_tests() {
  build sanitizers
  ctest --preset sanitizers -j "$JOBS"
}

# The sources built as a packager builds them (preset release: g++, Release,
# where -O3 warns where -O2 does not) and with clang (preset clang), warnings
# as errors, so that neither build can break unseen. Built, not run again.
other_builds() {
  local start=$SECONDS
  build release
  echo "release build (g++): $((SECONDS - start)) s"
  start=$SECONDS
  build clang
  echo "clang build: $((SECONDS - start)) s"
}

# The libFuzzer targets, built with clang (preset fuzz, build-fuzz/), each
# run for a while from a copy of its seed corpus (the stroked fonts' files
# join the .jhf seeds), so that the repository is not written; each prints
# its runs, inputs per second and coverage. An input that breaks a target is
# kept in the build folder's crashes/ and the run fails.
fuzz_runs() {
  local dir=build-fuzz seconds=${VELNOX_FUZZ_SECONDS:-30} failed=0
  build fuzz
  for name in sprites jhf script console link; do
    local work
    work=$(mktemp -d)
    mkdir "$work/corpus" "$work/tmp"
    cp fuzz/corpus/"$name"/* "$work/corpus/"
    if [ "$name" = jhf ]; then
      cp /usr/share/hershey-fonts/{rowmant,rowmans,futural,gothiceng}.jhf "$work/corpus/" 2>/dev/null || true
    fi
    if TMPDIR="$work/tmp" "$dir/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 \
         -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
      awk -v n="$name" '/^stat::number_of_executed_units/ { runs = $2 } /^stat::average_exec_per_sec/ { rate = $2 }
           /^stat::peak_rss_mb/ { rss = $2 } $2 == "DONE" { for (k = 1; k < NF; ++k) if ($k == "cov:" || $k == "ft:") cov[$k] = $(k + 1) }
           END { printf "fuzz %s: %d runs, %d inputs per second, cov %d ft %d, no crash, peak %d MB\n",
                        n, runs, rate, cov["cov:"], cov["ft:"], rss }' "$work/log"
    else
      failed=1
      mkdir -p "$dir/crashes"
      find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
        -exec cp {} "$dir/crashes/" \;
      tail -n 60 "$work/log"
      echo "fuzz $name: FAILED; the input is kept in $dir/crashes/" >&2
    fi
    rm -rf "$work"
  done
  return "$failed"
}

cmd=${1:-play}
[ $# -gt 0 ] && shift
case "$cmd" in
  play)
    install_missing "${PLAY_PACKAGES[@]}"
    build play
    cd "$BUILD" && exec ./velnox "$@"
    ;;
  test)
    install_missing "${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    install_missing "$(sanitizer_runtime)"
    install_missing "${WEB_PACKAGES[@]}"
    build ci
    web_build web-ci
    web_test_setup
    # The Windows program, cross-built with warnings as errors and packed,
    # for the tests that run it under wine (Windows.*).
    JOBS=$JOBS tools/windows.sh -DVELNOX_WERROR=ON
    # The browser tests (Web.Browser) and the Windows ones run in this
    # suite; here they must not be skipped.
    VELNOX_WEB_REQUIRED=1 VELNOX_WINDOWS_REQUIRED=1 ctest --preset ci -j "$JOBS"
    soak_figures "$BUILD" || true
    web_figures "$BUILD"
    if [ "${VELNOX_QUICK:-0}" != 1 ]; then
      other_builds
      fuzz_runs
      sanitizer_tests
    fi
    ;;
  build)
    install_missing "${PLAY_PACKAGES[@]}"
    build play
    ;;
  web)
    install_missing "${WEB_PACKAGES[@]}"
    web_build web
    web_serve
    ;;
  web-build)
    install_missing "${WEB_PACKAGES[@]}"
    web_build web
    ;;
  web-serve)
    install_missing busybox
    web_serve
    ;;
  windows)
    exec tools/windows.sh "$@"
    ;;
  *)
    echo "usage: $0 play [options] | test | build | web | web-build | web-serve | windows" >&2
    exit 2
    ;;
esac
