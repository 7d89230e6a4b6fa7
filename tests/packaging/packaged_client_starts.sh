#!/usr/bin/env bash
# Extracts the Debian package into a temporary folder and starts the client
# from there against the demo world server: it must connect and show its
# window under the class the launcher entry names. Nothing it needs may come
# from the build folder. Needs an X display (the test command provides one).
#
#   packaged_client_starts.sh PACKAGE_DIR DEMO_SERVER GAMES_DIR
set -euo pipefail
package_dir=$1 demo_server=$2 games_dir=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

debs=("$package_dir"/varnholm_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $package_dir"

tmp=$(mktemp -d)
server="" client=""
cleanup() {
  if [ -n "$client" ]; then kill "$client" 2>/dev/null || true; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

root=$tmp/root
dpkg-deb -x "${debs[0]}" "$root"
program=$root/usr/$games_dir/varnholm
build_dir=$(cd "$package_dir/.." && pwd)
! readelf -d "$program" | grep -q 'RPATH\|RUNPATH' || fail "the packaged program has a library path"
! grep -rqF "$build_dir" "$root" || fail "the package mentions the build folder $build_dir"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/varnholm.desktop")
[ -n "$wm_class" ] || fail "the launcher entry names no StartupWMClass"

: >"$tmp/server.out"
"$demo_server" --port 0 --once >"$tmp/server.out" &
server=$!
for _ in $(seq 100); do grep -q '^listening on ' "$tmp/server.out" && break; sleep 0.05; done
address=$(sed -n 's/^listening on //p' "$tmp/server.out")
[ -n "$address" ] || fail "the demo server did not start"
port=${address##*:}

mkdir -p "$tmp/home/.config"
(cd "$tmp" && exec env -u LD_LIBRARY_PATH HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
   VARNHOLM_SERVER="$address" "$program") >"$tmp/client.out" 2>&1 &
client=$!

# The markers: an established connection from this process to the demo
# world, and its window with the launcher's class. The counts only bound a
# failure.
connected=0 window=""
for _ in $(seq 600); do
  kill -0 "$client" 2>/dev/null || { cat "$tmp/client.out"; fail "the client ended early"; }
  if [ $connected = 0 ] && ss -Htnp state established "( dport = :$port )" | grep -q "pid=$client,"; then
    connected=1
  fi
  if [ -z "$window" ]; then
    # The main frame (its title starts with "Varnholm"), not GTK's small
    # client leader window (titled "varnholm").
    for w in $(xwininfo -root -tree |
               awk -v c="(\"varnholm\" \"$wm_class\")" 'index($0, c) && index($0, "\"Varnholm") { print $1 }'); do
      xprop -id "$w" _NET_WM_PID | grep -q "= $client\$" && window=$w
    done
  fi
  [ $connected = 1 ] && [ -n "$window" ] && break
  sleep 0.1
done
[ $connected = 1 ] || { cat "$tmp/client.out"; fail "the packaged client did not connect to $address"; }
[ -n "$window" ] || { xwininfo -root -tree; fail "no main window of class \"varnholm\", \"$wm_class\" from the client"; }
xprop -id "$window" WM_CLASS

# The demo server was started with --once: it ends when its one client goes.
kill "$client"
wait "$client" || true
client=""
for _ in $(seq 600); do kill -0 "$server" 2>/dev/null || break; sleep 0.05; done
kill -0 "$server" 2>/dev/null && fail "the demo server did not see the client leave"
wait "$server" || fail "the demo server failed"
server=""
echo "the packaged client connected to $address"
