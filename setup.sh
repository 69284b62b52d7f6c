#!/usr/bin/env bash
# Installs what VELNOX needs on Debian, builds it, and plays or tests it.
#   ./setup.sh play [options]   build and start the game
#   ./setup.sh test             build and run the whole test suite
#   ./setup.sh build            only install and build
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make pkg-config gzip libsdl2-dev libpng-dev libgtest-dev
          libbenchmark-dev hershey-fonts-data console-setup-linux dpkg-dev groff-base)
BUILD=${VELNOX_BUILD_DIR:-build}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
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
    build
    (cd "$BUILD" && ctest --output-on-failure -j "$(nproc)")
    ;;
  build)
    install_missing
    build
    ;;
  *)
    echo "usage: $0 play [options] | test | build" >&2
    exit 2
    ;;
esac
