#!/usr/bin/env bash
# Installs what VELNOX needs on Debian, builds it, and plays or tests it.
#   ./setup.sh play [options]   build and start the game
#   ./setup.sh test             build and run the whole test suite, then the
#                               Release and clang builds, the fuzz targets and
#                               the suite under sanitizers
#                               (VELNOX_QUICK=1 leaves those out)
#   ./setup.sh build            only install and build
#   ./setup.sh web              build the page (build-web/) and serve it at
#                               http://127.0.0.1:8080/ until Ctrl-C
#   ./setup.sh web-build        only build the page
#   ./setup.sh web-serve        only serve the page built before
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make pkg-config gzip libsdl2-dev libpng-dev libgtest-dev
          libbenchmark-dev hershey-fonts-data console-setup-linux dpkg-dev groff-base
          clang libclang-rt-14-dev libx11-dev xvfb python3 libxtst6
          appstream desktop-file-utils)
# The page: Debian's emscripten, the acorn its optimizer needs, the stroked
# fonts it builds in, and busybox's httpd to serve it.
WEB_PACKAGES=(emscripten node-acorn cmake g++ make gzip hershey-fonts-data console-setup-linux busybox)
# The browser tests: Debian's Chromium, driven by playwright-core from npm.
WEB_TEST_PACKAGES=(chromium)
BUILD=${VELNOX_BUILD_DIR:-build}
WEB_BUILD=${VELNOX_WEB_BUILD_DIR:-build-wasm}
WEB_OUT=${VELNOX_WEB_OUT:-build-web}
WEB_PORT=${VELNOX_WEB_PORT:-8080}
WEB_ADDR=${VELNOX_WEB_ADDR:-127.0.0.1}

# Installs the packages named (the desktop's list by default) that are missing.
install_missing() {
  local missing=() wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# The build; `build -DVELNOX_WERROR=ON` for the project's own checks.
build() {
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
}

# The page, in build-web/: emscripten's build in its own folder, the page's
# files put together in build-web/. The optimizer finds Debian's acorn only
# through NODE_PATH when the node on PATH is not Debian's own.
web_build() {
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S . -B "$WEB_BUILD" -DCMAKE_BUILD_TYPE=MinSizeRel -DVELNOX_WEB_OUT="$PWD/$WEB_OUT" "$@" >/dev/null
  cmake --build "$WEB_BUILD" -j "$(nproc)"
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

# The soak's figures, from the lines its shards leave in the build folder.
soak_figures() {
  cat "$1"/soak-shard*.txt 2>/dev/null |
  awk '/^soak shard/ { games += $4; frames += $6; waves += $8; won += $10; rec += $12; secs += $(NF-1) }
       END { if (games) printf "soak: %d games, %d frames, %d waves, %d won, %d records beaten, %.1f s\n",
                               games, frames, waves, won, rec, secs }'
}

# The browser tests' figures (the page's weight, its first picture, the
# tempo and the sound), as the test wrote them.
web_figures() {
  [ -f "$1/web-figures.txt" ] && sed 's/^/web: /' "$1/web-figures.txt"
  return 0
}

# The whole suite again, built with the address and undefined-behaviour
# sanitizers; the browser tests, which test the page, are not run again.
sanitizer_tests() {
  local dir=${VELNOX_ASAN_BUILD_DIR:-build-asan} supp="$PWD/tests/lsan.supp"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELNOX_SANITIZE=ON -DVELNOX_BENCH=OFF \
    -DVELNOX_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$(nproc)"
  (cd "$dir" && LSAN_OPTIONS="suppressions=$supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
     ctest --output-on-failure -j "$(nproc)" -LE web)
}

# The sources built as a packager builds them (g++, Release: -O3 warns where
# -O2 does not) and with clang, warnings as errors, so that neither build can
# break unseen. Built, not run again; the benchmarks are left out.
other_builds() {
  local release=${VELNOX_RELEASE_BUILD_DIR:-build-release} clang=${VELNOX_CLANG_BUILD_DIR:-build-clang}
  local start=$SECONDS
  cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DVELNOX_BENCH=OFF -DVELNOX_WERROR=ON >/dev/null
  cmake --build "$release" -j "$(nproc)"
  echo "release build (g++): $((SECONDS - start)) s"
  start=$SECONDS
  CC=clang CXX=clang++ cmake -S . -B "$clang" -DCMAKE_BUILD_TYPE=Debug -DVELNOX_BENCH=OFF \
    -DVELNOX_WERROR=ON >/dev/null
  cmake --build "$clang" -j "$(nproc)"
  echo "clang build: $((SECONDS - start)) s"
}

# The libFuzzer targets, built with clang, each run for a while from a copy
# of its seed corpus (the stroked fonts' files join the .jhf seeds), so that
# the repository is not written; each prints its runs, inputs per second and
# coverage. An input that breaks a target is kept in the build folder's
# crashes/ and the run fails.
fuzz_runs() {
  local dir=${VELNOX_FUZZ_BUILD_DIR:-build-fuzz} seconds=${VELNOX_FUZZ_SECONDS:-30} failed=0
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELNOX_FUZZ=ON \
    -DVELNOX_TESTS=OFF -DVELNOX_BENCH=OFF >/dev/null
  cmake --build "$dir" --target velnox_fuzz -j "$(nproc)"
  for name in sprites jhf script console; do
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
    install_missing
    build
    cd "$BUILD" && exec ./velnox "$@"
    ;;
  test)
    install_missing
    install_missing "${WEB_PACKAGES[@]}"
    build -DVELNOX_WERROR=ON
    web_build
    web_test_setup
    # The browser tests (Web.Browser) run in this suite; here they must not
    # be skipped.
    (cd "$BUILD" && VELNOX_WEB_REQUIRED=1 ctest --output-on-failure -j "$(nproc)")
    soak_figures "$BUILD" || true
    web_figures "$BUILD"
    if [ "${VELNOX_QUICK:-0}" != 1 ]; then
      other_builds
      fuzz_runs
      sanitizer_tests
    fi
    ;;
  build)
    install_missing
    build
    ;;
  web)
    install_missing "${WEB_PACKAGES[@]}"
    web_build
    web_serve
    ;;
  web-build)
    install_missing "${WEB_PACKAGES[@]}"
    web_build
    ;;
  web-serve)
    install_missing busybox
    web_serve
    ;;
  *)
    echo "usage: $0 play [options] | test | build | web | web-build | web-serve" >&2
    exit 2
    ;;
esac
