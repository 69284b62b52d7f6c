#!/usr/bin/env bash
# Installs what VELNOX needs on Debian, builds it, and plays or tests it.
#   ./setup.sh play [options]   build and start the game
#   ./setup.sh test             build and run the whole test suite, then the
#                               Release and clang builds, the fuzz targets and
#                               the suite under sanitizers
#                               (VELNOX_QUICK=1 leaves those out)
#   ./setup.sh build            only install and build
#   ./setup.sh web              build the page (build-web/) and serve it at
#                               http://localhost:8080/ until Ctrl-C
#   ./setup.sh web-build        only build the page
#   ./setup.sh windows          cross-build velnox.exe and velnox-windows.zip
#                               (tools/windows.sh)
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
WEB_OUT=build-web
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
# phone on the same network).
web_serve() {
  local conf
  conf=$(mktemp)
  printf '.wasm:application/wasm\n.js:text/javascript\n.css:text/css\n' >"$conf"
  echo "VELNOX in a browser: http://localhost:$WEB_PORT/ (Ctrl-C stops the server)"
  trap 'rm -f "$conf"' EXIT
  busybox httpd -f -p "$WEB_ADDR:$WEB_PORT" -h "$WEB_OUT" -c "$conf"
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
     ctest --output-on-failure -j "$(nproc)" -LE 'web|windows')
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
    tools/windows.sh
    # The browser tests (Web.Browser) and the Windows program under wine
    # (Windows.*) run in this suite; here they must not be skipped.
    (cd "$BUILD" && VELNOX_WEB_REQUIRED=1 VELNOX_WINDOWS_REQUIRED=1 ctest --output-on-failure -j "$(nproc)")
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
  windows)
    exec tools/windows.sh "$@"
    ;;
  *)
    echo "usage: $0 play [options] | test | build | web | web-build | windows" >&2
    exit 2
    ;;
esac
