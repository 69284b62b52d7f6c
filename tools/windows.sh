#!/usr/bin/env bash
# VELNOX for Windows, cross-built on Debian with mingw-w64:
#   tools/windows.sh [CMAKE_OPTIONS]
#                             install what is missing, build SDL2 for Windows
#                             (once), build build-windows/velnox.exe and pack
#                             velnox-windows.zip; the options go to the
#                             program's configure (./setup.sh test gives
#                             -DVELNOX_WERROR=ON, warnings as errors)
# SDL2 is built from Debian's own source package, statically, into a folder
# of its own outside the build folders ($VELNOX_WINDOWS_DEPS, by default
# ~/.cache/velnox/windows), so that later runs, clean clones and
# `rm -rf build*` reuse it. Getting the source needs a deb-src entry: this
# script adds one in a file of its own and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${VELNOX_WINDOWS_BUILD_DIR:-build-windows}
DEPS=${VELNOX_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/velnox/windows}
ZIP=${VELNOX_WINDOWS_ZIP:-velnox-windows.zip}
JOBS=${JOBS:-$(nproc)}
TOOLCHAIN=$PWD/cmake/mingw-w64.cmake
PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          wine wine64 dpkg-dev cmake make zip hershey-fonts-data console-setup-linux gzip g++)
SRC_LIST=/etc/apt/sources.list.d/velnox-deb-src.sources
FONTS=(rowmant rowmans futural gothiceng)

# shellcheck source=tools/install_missing.sh
. tools/install_missing.sh

# The machine's own deb entries (one-line or deb822 form) as deb-src
# entries of the same archives and suites, in a file of this script's own.
add_deb_src() {
  if apt-get source --print-uris libsdl2 >/dev/null 2>&1; then return 0; fi
  local entries
  entries=$(python3 - <<'PY'
import glob, re
out = []
def add(uri, suites, comps, signed=""):
    entry = f"Types: deb-src\nURIs: {uri}\nSuites: {' '.join(suites)}\nComponents: {' '.join(comps)}\n"
    if signed:
        entry += f"Signed-By: {signed}\n"
    if "debian" in uri and entry not in out:
        out.append(entry)
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        m = re.match(r"\s*deb\s+(\[[^]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)", line)
        if m:
            signed = re.search(r"signed-by=([^\s\]]+)", m.group(1) or "")
            add(m.group(2), [m.group(3)], m.group(4).split(), signed.group(1) if signed else "")
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in open(path).read().split("\n\n"):
        fields = {}
        for line in stanza.splitlines():
            if ":" in line and not line.startswith("#") and not line.startswith(" "):
                k, v = line.split(":", 1)
                fields[k.strip()] = v.strip()
        if "deb" in fields.get("Types", "").split() and fields.get("Enabled", "yes") != "no":
            for uri in fields.get("URIs", "").split():
                add(uri, fields.get("Suites", "").split(), fields.get("Components", "main").split(),
                    fields.get("Signed-By", ""))
print("\n".join(out), end="")
PY
)
  if [ -z "$entries" ]; then
    echo "No Debian deb entry found to mirror as deb-src; add one for libsdl2's source." >&2
    exit 1
  fi
  echo "Adding deb-src entries (the same archives and suites as the deb ones) in $SRC_LIST:"
  echo "$entries" | sed 's/^/  /'
  printf '%s' "$entries" | sudo_if_needed tee "$SRC_LIST" >/dev/null
  if ! sudo_if_needed apt-get update -qq; then
    sudo_if_needed rm -f "$SRC_LIST"
    echo "apt refused the deb-src entries; $SRC_LIST is taken out again." >&2
    exit 1
  fi
}

# SDL2 for Windows, static, from Debian's source package; built once (again
# when these options change). Small: optimised for size, each function in a
# section of its own for the program's link to drop what it does not call,
# and no OpenGL (the renderer on Windows is Direct3D).
SDL_OPTIONS=(-DCMAKE_BUILD_TYPE=MinSizeRel "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
             -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF)
build_sdl2() {
  local stamp="$DEPS/sdl2/velnox-options.txt"
  [ -f "$DEPS/sdl2/lib/libSDL2.a" ] && [ "$(cat "$stamp" 2>/dev/null)" = "${SDL_OPTIONS[*]}" ] && return 0
  rm -rf "$DEPS/sdl2"
  add_deb_src
  local work="$DEPS/src"
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -qq libsdl2 >/dev/null)
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
  echo "Building SDL2 for Windows from $(basename "$src") into $DEPS/sdl2"
  cmake -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_INSTALL_PREFIX="$DEPS/sdl2" "${SDL_OPTIONS[@]}" >/dev/null
  cmake --build "$work/build" -j "$JOBS" >/dev/null
  cmake --install "$work/build" >/dev/null
  echo "${SDL_OPTIONS[*]}" >"$stamp"
  rm -rf "$work"
}

# velnox.exe (statically linked, optimised for size, which keeps it under 3 MB;
# the game computes the same at any level) and the zip.
build_windows() {
  cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$DEPS/sdl2" "-DCMAKE_CXX_FLAGS_RELEASE=-Os -DNDEBUG -ffunction-sections -fdata-sections" \
    "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s -Wl,--gc-sections" -DVELNOX_TESTS=OFF -DVELNOX_BENCH=OFF \
    "$@" >/dev/null
  cmake --build "$BUILD" -j "$JOBS"
  cmake --build "$BUILD" --target velnox_zip
  cp "$BUILD/velnox-windows.zip" "$ZIP"
}

# What the program imports: only Windows' own DLLs are allowed.
check_imports() {
  local dlls unexpected
  dlls=$(x86_64-w64-mingw32-objdump -p "$BUILD/velnox.exe" | awk '/DLL Name:/ { print $3 }' | sort -u)
  unexpected=$(echo "$dlls" | grep -viE '^(kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|version|setupapi|shell32|advapi32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|ws2_32|dinput8|dxgi|d3d9|d3d11|xinput1_4|hid|cfgmgr32|comdlg32|rpcrt4|uuid|shlwapi)\.dll$' || true)
  echo "velnox.exe: $(stat -c %s "$BUILD/velnox.exe") bytes, imports: $(echo $dlls)"
  echo "$ZIP: $(stat -c %s "$ZIP") bytes"
  if [ -n "$unexpected" ]; then
    echo "velnox.exe imports DLLs that are not Windows' own: $unexpected" >&2
    exit 1
  fi
}

install_missing "${PACKAGES[@]}"
build_sdl2
build_windows "$@"
check_imports
