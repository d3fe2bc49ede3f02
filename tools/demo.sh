#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Try the whole app on one machine, without a household computer: the
# reference computer and the app each run in a network namespace of their
# own, joined by a veth pair on a private /24 that exists only between them,
# and the app's window opens on your display. Builds nothing; Ctrl+C (or
# closing the window) removes the processes, the namespaces and the app's
# private folders again.
#   sudo --preserve-env=DISPLAY,WAYLAND_DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR tools/demo.sh [build folder]
set -euo pipefail

build=$(realpath -m "${1:-$(dirname "$0")/../build}")
app_bin=$build/app/orbin-phone
computer_bin=$build/tools/household/orbin-household
household_net=$(dirname "$0")/netns/household-net.sh
port=4782

say() { printf 'demo: %s\n' "$*"; }
refuse() { printf 'demo: %s\n' "$*" >&2; exit 1; }

# The two namespaces and the cable between them (tools/netns/household-net.sh):
# neither namespace has a route anywhere else, so the app's search sees one
# private address of its own, the computer's, and nothing it sends can reach
# the machine's real networks.
demo_tag=$$
computer_ns=orbin-demo-computer-$demo_tag
app_ns=orbin-demo-app-$demo_tag
network=192.168.232.0/24
computer_host=1 # among the first hosts the app asks
app_host=2

[ "$(id -u)" -eq 0 ] || refuse "making network namespaces needs root; run it through sudo, keeping your display:
  sudo --preserve-env=DISPLAY,WAYLAND_DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR $0 ${1:-}"
for tool in ip curl setpriv; do
  command -v "$tool" >/dev/null || refuse "$tool is missing (tools/install-deps.sh installs it)"
done
[ -x "$app_bin" ] && [ -x "$computer_bin" ] ||
  refuse "no app or reference computer in $build; build first: cmake -S . -B build -G Ninja && cmake --build build -j2"
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] ||
  refuse "no display: DISPLAY or WAYLAND_DISPLAY is not set (sudo drops them unless told to keep them, as above)"

# The app and the computer run as the person who called sudo: the app so that
# their display lets it in, both so that nothing the demo starts keeps root
# (only the namespaces need it).
run_as_uid=${SUDO_UID:-0}
run_as_gid=${SUDO_GID:-0}
if [ -n "${SUDO_USER:-}" ] && [ "$run_as_uid" -ne 0 ]; then
  user_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
  : "${XAUTHORITY:=$user_home/.Xauthority}"
  : "${XDG_RUNTIME_DIR:=/run/user/$run_as_uid}"
fi
display_env=()
[ -z "${DISPLAY:-}" ] || display_env+=("DISPLAY=$DISPLAY")
[ ! -e "${XAUTHORITY:-/nonexistent}" ] || display_env+=("XAUTHORITY=$XAUTHORITY")
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The app gets a runtime folder of its own, so it is told where the compositor's socket is.
  case $WAYLAND_DISPLAY in
    /*) display_env+=("WAYLAND_DISPLAY=$WAYLAND_DISPLAY") ;;
    *) display_env+=("WAYLAND_DISPLAY=${XDG_RUNTIME_DIR:-/run/user/$run_as_uid}/$WAYLAND_DISPLAY") ;;
  esac
fi

scratch=""
computer_pid=""
app_pid=""

# Ends the given processes: TERM, then KILL for any still running after five
# seconds (one that ignores TERM, or hangs on its way out).
stop_processes() {
  [ $# -gt 0 ] || return 0
  local pid running
  kill -TERM "$@" 2>/dev/null || true
  for _ in $(seq 50); do
    running=""
    for pid in "$@"; do
      ! kill -0 "$pid" 2>/dev/null || running=1
    done
    [ -n "$running" ] || break
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null || true
  for pid in "$@"; do
    wait "$pid" 2>/dev/null || true
  done
}

cleanup() {
  # Once cleaning has begun, a second Ctrl+C (or a TERM) must not cut it
  # short and leave namespaces behind; what it starts ignores them too, and
  # every step is bounded.
  trap '' INT TERM
  trap - EXIT
  local pids=()
  [ -z "$app_pid" ] || pids+=("$app_pid")
  [ -z "$computer_pid" ] || pids+=("$computer_pid")
  stop_processes "${pids[@]}"
  # Whatever still runs inside (a helper the app started), then the namespaces.
  "$household_net" down "$computer_ns" "$app_ns" || true
  [ -z "$scratch" ] || rm -rf "$scratch"
  say "removed the namespaces, the processes and the app's private folders"
}
trap cleanup EXIT
trap 'trap "" INT TERM; exit 130' INT
trap 'trap "" INT TERM; exit 143' TERM

scratch=$(mktemp -d /tmp/orbin-demo.XXXXXX)
chmod 0755 "$scratch"
app_home=$scratch/home
mkdir -p "$app_home" "$scratch/runtime"
chmod 0700 "$app_home" "$scratch/runtime"
chown "$run_as_uid:$run_as_gid" "$app_home" "$scratch/runtime"

addresses=$("$household_net" up "$computer_ns" "$app_ns" "$network" "$computer_host" "$app_host") ||
  refuse "the network namespaces could not be made"
read -r computer_address app_address <<<"$addresses"

# Listening on every address of its namespace means the cable and its own
# loopback, where its controls answer.
ip netns exec "$computer_ns" setpriv --reuid="$run_as_uid" --regid="$run_as_gid" --init-groups \
  env -i PATH=/usr/bin:/bin LANG="${LANG:-C.UTF-8}" \
  "$computer_bin" --listen 0.0.0.0 --port "$port" >"$scratch/computer.log" 2>&1 &
computer_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on' "$scratch/computer.log" && break
  kill -0 "$computer_pid" 2>/dev/null || refuse "the reference computer did not start: $(cat "$scratch/computer.log")"
  sleep 0.1
done
grep -q '^listening on' "$scratch/computer.log" || refuse "the reference computer did not start within 10 s"

seal=$(ip netns exec "$computer_ns" curl -fsS --max-time 5 "http://$computer_address:$port/api/seal")
words=$(printf '%s' "$seal" | sed -n 's/.*"words":"\([^"]*\)".*/\1/p')
[ -n "$words" ] || refuse "the reference computer showed no words: $seal"

ip netns exec "$app_ns" setpriv --reuid="$run_as_uid" --regid="$run_as_gid" --init-groups \
  env -i PATH=/usr/bin:/bin HOME="$app_home" XDG_DATA_HOME="$app_home/.local/share" XDG_CONFIG_HOME="$app_home/.config" \
  XDG_CACHE_HOME="$app_home/.cache" XDG_RUNTIME_DIR="$scratch/runtime" LANG="${LANG:-C.UTF-8}" "${display_env[@]}" \
  "$app_bin" &
app_pid=$!

control="sudo ip netns exec $computer_ns curl -X POST http://127.0.0.1:$port/control"
cat <<EOF

  The household computer is at http://$computer_address:$port (namespace $computer_ns);
  the app runs in $app_ns at $app_address and should find it on its own.

  The six words the computer shows:  $words

  The app's copy lives in $app_home/.local/share
  (a private HOME, removed on exit; your own copy is untouched).

  Switch the computer off (it stops answering) and on again:
    $control/silent
    $control/reset
  What the computer was asked: sudo ip netns exec $computer_ns curl http://127.0.0.1:$port/control/log

  Close the window or press Ctrl+C to end the demo.

EOF

wait "$app_pid" || true
app_pid=""
say "the app has ended"
