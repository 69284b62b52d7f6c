# Sourced by the Xvfb benchmarks: starts an X server (no window manager, no
# GPU) and waits until it answers, removes it and the game at exit, and
# leaves the shell in a scratch folder holding VELNOX.BMP, with the player's
# own settings out of the figures.
#   . "$here/xvfb_common.sh" NAME [path/to/velnox]   (default: build/velnox)
# Sets prog (the program's full path), work (the scratch folder), xvfb and
# game (empty: the caller sets it to the game's process id once started).
bench_name=$1
default=$here/../build/velnox
prog=$(realpath "${2:-$default}")
[ -x "$prog" ] || { echo "$bench_name: no program at $prog" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "$bench_name: Xvfb is not installed (package xvfb)" >&2; exit 2; }

display=":$((100 + RANDOM % 400))"
work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do
  python3 "$here/xkeys.py" 2>/dev/null && break
  sleep 0.1
done

# The game reads VELNOX.BMP from the current folder.
bmp=$(dirname "$prog")/VELNOX.BMP
[ -e "$bmp" ] || bmp=$(dirname "$prog")/../VELNOX.BMP
cp "$bmp" "$work/" 2>/dev/null || true
cd "$work"
# The player's own settings stay out of the figures.
export XDG_CONFIG_HOME=$work/config
