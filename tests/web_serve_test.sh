#!/bin/bash
# `./setup.sh web-serve`: the address and the port are checked before the URL
# is printed, the URL names what is really served, only the folder's regular
# files are served (a link placed in it is not followed), and the temporary
# folder is removed however the server ends.
# Usage: web_serve_test.sh SOURCE_DIR
set -uo pipefail
src=$1
command -v busybox >/dev/null && command -v curl >/dev/null || { echo "no busybox or curl: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/page" "$work/tmp"
echo '<p>page</p>' >"$work/page/index.html"
echo 'secret' >"$work/outside.txt"
ln -s "$work/outside.txt" "$work/page/leak.txt"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# A port no one listens on, from the high range.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

# Starts the server in the background; its output goes to $work/out.
serve() {
  : >"$work/out"  # emptied here, not in the background, before it is read
  (cd "$src" && TMPDIR="$work/tmp" VELNOX_WEB_OUT="$work/page" VELNOX_WEB_ADDR="$1" VELNOX_WEB_PORT="$2" \
     exec ./setup.sh web-serve) >>"$work/out" 2>&1 &
  server=$!
}

# Waits for the server's URL line, or for it to end; at most 30 s.
url_or_end() {
  local tries=0
  while [ $tries -lt 1500 ]; do
    grep -q '^VELNOX in a browser: .* (Ctrl-C' "$work/out" && return 0
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.02
    tries=$((tries + 1))
  done
  return 1
}

stop() {
  kill -TERM "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}

tmp_left() { [ -n "$(ls -A "$work/tmp")" ]; }

# Served addresses: the URL they print.
check_served() {
  local addr=$1 want=$2 port
  port=$(free_port)
  serve "$addr" "$port"
  if ! url_or_end; then
    fail "$addr: no URL: $(cat "$work/out")"
    stop
    return
  fi
  local url
  url=$(grep -o 'http://[^ ]*' "$work/out" | head -1)
  [ "$url" = "${want/PORT/$port}" ] || fail "$addr: the URL is $url, not ${want/PORT/$port}"
  local fetch=${url/0.0.0.0/127.0.0.1}
  curl -gsf "$fetch" | grep -q page || fail "$addr: the page is not served at $fetch"
  if curl -gsf "${fetch}leak.txt" >/dev/null; then fail "$addr: a link out of the folder is followed"; fi
  stop
  tmp_left && fail "$addr: the temporary folder is left: $(ls -A "$work/tmp")"
}
check_served 127.0.0.1 "http://127.0.0.1:PORT/"
check_served localhost "http://localhost:PORT/"
first=$(hostname -I 2>/dev/null | awk '{ print $1 }')
check_served 0.0.0.0 "http://${first:-127.0.0.1}:PORT/"
if [ -f /proc/net/if_inet6 ] && grep -q ' lo$' /proc/net/if_inet6; then
  check_served '[::1]' "http://[::1]:PORT/"
fi

# Refused before anything is printed or made: status not 0, no URL.
check_refused() {
  local what=$1 addr=$2 port=$3
  serve "$addr" "$port"
  wait "$server"
  local status=$?
  [ $status -ne 0 ] || fail "$what: ended with status 0"
  grep -q '^VELNOX in a browser' "$work/out" && fail "$what: the URL was printed: $(cat "$work/out")"
  grep -q 'unbound variable' "$work/out" && fail "$what: $(cat "$work/out")"
  tmp_left && fail "$what: the temporary folder is left"
}
check_refused "a bad address" 999.1.1.1 "$(free_port)"
check_refused "a name that is no address" example "$(free_port)"
check_refused "a port out of range" 127.0.0.1 70000
check_refused "a port that is no number" 127.0.0.1 80a
taken=$(free_port)
busybox httpd -f -p "127.0.0.1:$taken" -h "$work/page" &
holder=$!
for _ in $(seq 250); do (exec 3<>"/dev/tcp/127.0.0.1/$taken") 2>/dev/null && break; sleep 0.02; done
check_refused "a port taken" 127.0.0.1 "$taken"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

[ $failed -eq 0 ] && echo "web-serve: all cases passed"
exit $failed
