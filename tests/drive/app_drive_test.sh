#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real app, started as a phone starts it, opened with its passcode:
# a sealed sample copy (orbin-seal-sample) in a private home, the app started
# on it with the orbindrive input plugin (orbindrive.cpp), which types the
# passcode, presses Unlock and reports the places drawn after it.
#   app_drive_test.sh --app APP --seal-sample SEAL --plugins DIR
#                     [--platform offscreen|wayland] [--emulator PROGRAM]
#   --platform wayland  under weston's headless backend, as a phone's
#                       compositor runs it (QT_QPA_PLATFORM=wayland)
#   --emulator          runs the app and the sealing tool under it (the arm64
#                       build runs them under qemu-aarch64-static)
# The app runs in a network namespace of its own holding only loopback
# (unshare -n), so its search for the computer reaches no real network; that
# needs root. Exit 77 (skipped) where it cannot run: not root, no namespaces,
# no weston.
set -euo pipefail

app= seal= plugins= platform=offscreen emulator=
while [ $# -gt 0 ]; do
  case "$1" in
    --app) app=$2; shift 2 ;;
    --seal-sample) seal=$2; shift 2 ;;
    --plugins) plugins=$2; shift 2 ;;
    --platform) platform=$2; shift 2 ;;
    --emulator) emulator=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$app" ] && [ -n "$seal" ] && [ -n "$plugins" ] || { echo "usage: $0 --app APP --seal-sample SEAL --plugins DIR [--platform offscreen|wayland] [--emulator PROGRAM]" >&2; exit 2; }
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "a network namespace for the app needs root"
unshare -n true 2>/dev/null || skip "network namespaces cannot be made on this machine"
if [ "$platform" = wayland ]; then
  command -v weston >/dev/null || skip "weston is not installed (tools/install-deps.sh installs it)"
fi
# Emulated, every step takes many times as long.
bound=120
[ -z "$emulator" ] || bound=900

work=$(mktemp -d /tmp/orbin-drive-test.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
home=$work/home
runtime=$work/runtime
mkdir -p -m 0700 "$home" "$runtime"
passcode="a sample passcode"
printf '%s\n' "$passcode" >"$work/passcode"
chmod 0600 "$work/passcode"

# The sealed copy, where the app looks for it.
env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  QT_QPA_PLATFORM=offscreen ${emulator:+"$emulator"} "$seal" --folder "$home/.local/share/Orbin/OrbinPhone/secure" \
  <"$work/passcode" >"$work/seal.log" 2>&1 || { cat "$work/seal.log"; fail "the sample copy could not be sealed"; }

environment=(PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8
  QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=orbindrive ORBIN_DRIVE_PASSCODE_FILE="$work/passcode"
  QT_QPA_PLATFORM="$platform")

if [ -n "$emulator" ]; then
  # Without binfmt_misc no arm64 program the app starts can run: GStreamer's
  # plugin scanner, a program of its own, would fail, so GStreamer reads its
  # plugins in the app's own process instead.
  environment+=(GST_REGISTRY_FORK=no)
fi

if [ "$platform" = wayland ]; then
  # The compositor alone on its socket in the private runtime folder; its
  # headless backend composes into memory, as a phone's does for its panel,
  # a screen of the app's own phone size, and its fullscreen shell gives the
  # app the whole of it, as a phone's shell does. Qt draws a frame only after
  # the compositor's callback for the one before; weston 10's kiosk shell
  # sends a window on the headless backend none (weston-simple-shm shows the
  # same), so there the app stops drawing after its first frames, and its
  # desktop shell offers an on-screen keyboard to a compositor without a
  # seat, which Qt 6.4's text input cannot meet.
  socket=orbin-drive-$$
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" \
    weston --backend=headless-backend.so --shell=fullscreen-shell.so --socket="$socket" --width=390 --height=844 --idle-time=0 \
    >"$work/weston.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/weston.log"; fail "weston ended before it opened its socket"; }
    sleep 0.1
  done
  [ -S "$runtime/$socket" ] || { cat "$work/weston.log"; fail "weston opened no socket within 20 s"; }
  environment+=(WAYLAND_DISPLAY="$socket" QT_WAYLAND_SHELL_INTEGRATION=fullscreen-shell-v1)
fi

# The app alone in a network namespace with nothing but loopback.
env -i "${environment[@]}" unshare -n ${emulator:+"$emulator"} "$app" </dev/null >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
pids+=("$app_pid")

said() { grep -q "^orbindrive: $1" "$work/app.err"; }
wait_for() { # text what
  local turns=$((bound * 10))
  for _ in $(seq "$turns"); do
    said "$1" && return 0
    said "failed" && { cat "$work/app.err"; fail "$(grep '^orbindrive: failed' "$work/app.err")"; }
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.err"; fail "the app ended before $2"; }
    sleep 0.1
  done
  cat "$work/app.err"; fail "$2 did not happen within $bound s"
}

said_line() { grep "^orbindrive: $1" "$work/app.err" | head -1; }
wait_for loaded "the input plugin loaded"
wait_for "first frame" "the first frame"
echo "$(said_line 'first frame')"
wait_for "unlock screen" "the unlock screen"
wait_for "typed" "typing the passcode"
typed=$(said_line typed)
[ "$typed" = "orbindrive: typed ${#passcode} characters" ] || fail "the passcode field took \"$typed\", not ${#passcode} characters"
wait_for "place list drawn" "the place list drawn after unlocking"
drawn=$(said_line "place list drawn")
echo "$drawn"
for shown in "Look for the computer" "On this phone" "People" "Calendar" "Files" "Messages" "Notes" "Directory"; do
  grep -qF "$shown" <<<"$drawn" || fail "the open copy does not show \"$shown\""
done
! grep -qF "$passcode" "$work/app.err" "$work/app.out" || fail "the passcode shows in the app's output"

# QML warnings are faults; so is an app that ends by itself.
kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.err"; fail "the app ended by itself"; }
warnings=$(grep -E 'qrc:/|\.qml:[0-9]+' "$work/app.err" || true)
[ -z "$warnings" ] || fail "the app warned:
$warnings"
if [ -n "$emulator" ]; then
  # Chromium's processes are not exercised here: the offline copy shows no
  # web view, and an arm64 QtWebEngineProcess cannot be installed beside the
  # amd64 one (libqt6webenginecore6-bin is "Multi-Arch: foreign").
  echo "note: emulated run; the platform's web view (Chromium) is not started under emulation"
fi
echo "the app (${platform}${emulator:+, emulated}) unlocked its sample copy and drew its place list"
