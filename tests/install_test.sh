#!/usr/bin/env bash
# Checks of the installed game, its Debian package and its manual page.
#
#   install_test.sh install BUILD SHOT_CHECK   install into a temporary prefix,
#                                              run the installed program from
#                                              another folder, check its shots
#   install_test.sh package BUILD SHOT_CHECK   build the .deb, check its
#                                              control data and files, and run
#                                              the program unpacked from it
#   install_test.sh manual PROGRAM MANPAGE     the manual page formats cleanly
#                                              and names every option of --help
set -euo pipefail

ICON_SIZES=(16 32 48 64 128 256)
SKIP=77

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The files every install holds, relative to its prefix.
expected_files() {
  echo bin/velnox
  echo share/velnox/VELNOX.BMP
  echo share/applications/velnox.desktop
  echo share/metainfo/velnox.metainfo.xml
  for n in "${ICON_SIZES[@]}"; do echo "share/icons/hicolor/${n}x${n}/apps/velnox.png"; done
  echo share/man/man6/velnox.6.gz
}

# Width, height and colour type of a PNG, from its header.
png_header() {
  local bytes
  bytes=($(od -An -tu1 -j16 -N10 "$1"))
  echo "$(( (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3] )) \
$(( (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7] )) ${bytes[9]}"
}

check_tree() {
  local prefix=$1 f n
  while read -r f; do
    [ -f "$prefix/$f" ] || fail "$f is not installed under $prefix"
  done < <(expected_files)
  [ -x "$prefix/bin/velnox" ] || fail "bin/velnox is not executable"
  [ "$(stat -c %s "$prefix/share/velnox/VELNOX.BMP")" -ge 350 ] || fail "VELNOX.BMP is short"
  for n in "${ICON_SIZES[@]}"; do
    [ "$(png_header "$prefix/share/icons/hicolor/${n}x${n}/apps/velnox.png")" = "$n $n 6" ] ||
      fail "the ${n}x${n} icon is not a ${n} x ${n} RGBA PNG"
  done
  gzip -t "$prefix/share/man/man6/velnox.6.gz" || fail "the manual page is not a good gzip file"
  local desktop=$prefix/share/applications/velnox.desktop
  grep -qx 'Type=Application' "$desktop" || fail "desktop entry: no Type=Application"
  grep -qx 'Exec=velnox' "$desktop" || fail "desktop entry: no Exec=velnox"
  grep -qx 'Icon=velnox' "$desktop" || fail "desktop entry: no Icon=velnox"
  grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry: categories"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  fi
}

# Runs the installed program headless from a folder of its own, without the
# data folder in the environment, up to the values screen, and checks the
# pictures in its shot against the installed VELNOX.BMP.
check_values_screen() {
  local prefix=$1 checker=$2 run=$tmp/run-$RANDOM
  mkdir -p "$run"
  cat > "$tmp/keys.txt" <<'EOF'
# the loading lines, the intro's curtain, credits and title, then the values screen
key space
key space
key space
key space
key space
EOF
  local status=0
  (cd "$run" && env -u VELNOX_DATA_DIR "$prefix/bin/velnox" --headless \
     --script "$tmp/keys.txt" --shots shots >"$tmp/out.txt" 2>"$tmp/err.txt") || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$tmp/err.txt" >&2
    fail "the installed program ended with status $status"
  fi
  [ -f "$run/shots/005.png" ] || fail "no shot at the fifth key read"
  "$checker" "$run/shots/005.png" "$prefix/share/velnox/VELNOX.BMP" ||
    fail "the values screen does not show the installed pictures"
  # The game writes nothing but the shots it was asked for.
  local extra
  extra=$(cd "$run" && ls -A | grep -vx shots || true)
  [ -z "$extra" ] || fail "the program wrote into its folder: $extra"
}

mode_install() {
  local build=$1 checker=$2 prefix=$tmp/prefix
  cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
  check_tree "$prefix"
  check_values_screen "$prefix" "$checker"
  echo "installed tree and values screen: ok"
}

mode_package() {
  local build=$1 checker=$2
  command -v cpack >/dev/null && command -v dpkg-deb >/dev/null ||
    { echo "cpack or dpkg-deb missing: skipped"; exit $SKIP; }
  (cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
  local debs=("$tmp"/pkg/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
  local deb=${debs[0]}
  local version arch
  version=$(dpkg-deb -f "$deb" Version)
  arch=$(dpkg --print-architecture)
  [ "$(basename "$deb")" = "velnox_${version}_${arch}.deb" ] || fail "package file name $(basename "$deb")"
  [ "$(dpkg-deb -f "$deb" Package)" = velnox ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture"
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
  local depends dep
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libsdl2-2.0-0 hershey-fonts-data; do
    # Each dependency stands as a whole name, maybe with a version.
    echo ", $depends," | grep -Eq ", ${dep}( \([^)]*\))?," || fail "Depends lacks $dep: $depends"
  done
  # Everything lies under /usr, nothing elsewhere.
  local listed
  listed=$(dpkg-deb -c "$deb" | awk '{print $6}')
  while read -r f; do
    echo "$listed" | grep -qx "\./usr/$f" || fail "the package lacks /usr/$f"
  done < <(expected_files)
  echo "$listed" | grep -v -e '^\./$' -e '^\./usr/' && fail "the package holds files outside /usr"
  # Unpacked anywhere, the packaged program finds its own pictures.
  dpkg-deb -x "$deb" "$tmp/root"
  check_tree "$tmp/root/usr"
  check_values_screen "$tmp/root/usr" "$checker"
  echo "package $(basename "$deb"), Depends: $depends: ok"
}

mode_manual() {
  local program=$1 page=$2
  command -v groff >/dev/null || { echo "groff missing: skipped"; exit $SKIP; }
  LC_ALL=C groff -man -Tascii -ww -z "$page" 2>"$tmp/warnings.txt"
  [ ! -s "$tmp/warnings.txt" ] || { cat "$tmp/warnings.txt" >&2; fail "groff warns about the manual page"; }
  LC_ALL=C groff -man -Tascii -P-cbu "$page" > "$tmp/page.txt" 2>/dev/null
  "$program" --help > "$tmp/help.txt" 2>&1 || fail "--help ended with a failure status"
  grep -Eo -- '--[a-z][a-z-]*' "$tmp/help.txt" | sort -u > "$tmp/help-options.txt"
  grep -Eo -- '--[a-z][a-z-]*' "$tmp/page.txt" | sort -u > "$tmp/page-options.txt"
  [ -s "$tmp/help-options.txt" ] || fail "--help names no option"
  local missing unknown
  missing=$(comm -23 "$tmp/help-options.txt" "$tmp/page-options.txt")
  unknown=$(comm -13 "$tmp/help-options.txt" "$tmp/page-options.txt")
  [ -z "$missing" ] || fail "the manual page lacks: $missing"
  [ -z "$unknown" ] || fail "the manual page names options --help does not: $unknown"
  for section in NAME SYNOPSIS DESCRIPTION CONTROLS OPTIONS SCRIPT FILES ENVIRONMENT 'EXIT STATUS'; do
    grep -qx "$section" "$tmp/page.txt" || fail "the manual page has no $section section"
  done
  echo "manual page: $(wc -l < "$tmp/help-options.txt") options, ok"
}

# The software centres' metadata and the desktop entry, checked by the
# desktop's own validators (which setup.sh installs: a missing one fails).
mode_metadata() {
  local metainfo=$1 desktop=$2
  command -v appstreamcli >/dev/null || fail "appstreamcli is missing (Debian package appstream)"
  command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate is missing (Debian package desktop-file-utils)"
  appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.txt" 2>&1 ||
    { cat "$tmp/appstream.txt" >&2; fail "appstreamcli finds fault with $metainfo"; }
  desktop-file-validate "$desktop" >"$tmp/desktop.txt" 2>&1 && [ ! -s "$tmp/desktop.txt" ] ||
    { cat "$tmp/desktop.txt" >&2; fail "desktop-file-validate finds fault with $desktop"; }
  # The screenshots it names are the README's.
  local shot
  for shot in $(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's|.*/docs/\(.*\)</image>|\1|'); do
    grep -q "docs/$shot" "$SOURCE_README" || fail "the screenshot $shot is not the README's"
  done
  echo "metainfo and desktop entry: valid"
}

mode=${1:-}
case "$mode" in
  install) mode_install "$2" "$3" ;;
  package) mode_package "$2" "$3" ;;
  manual) mode_manual "$2" "$3" ;;
  metadata) SOURCE_README=$4 mode_metadata "$2" "$3" ;;
  *) echo "usage: $0 install|package BUILD SHOT_CHECK | manual PROGRAM MANPAGE" >&2; exit 2 ;;
esac
