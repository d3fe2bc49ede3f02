#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package, as a person gets it: built with cpack, checked to hold
# the app, its desktop entry and its icon and nothing else, every dependency
# it declares present on this machine, then installed with dpkg into a
# throwaway copy of the system and started from there, offscreen, until its
# first screen is drawn.
#
# The install happens in a private mount namespace where /usr, /etc,
# /var/lib/dpkg and /var/log are overlays over the real ones; everything dpkg
# writes lands in a temporary folder and is gone when the namespace ends. The
# same namespace has a network of its own with nothing in it, so the app's
# search for the computer finds no address to probe.
#   tests/package/install_test.sh <build folder>
# Exit 77 (skipped) where it cannot run: not root, or tools missing.
set -euo pipefail

build=$(realpath "${1:?usage: $0 <build folder>}")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing the package needs root (a private mount namespace with overlays over /usr and dpkg's database)"
for tool in cpack dpkg dpkg-deb dpkg-query dpkg-shlibdeps unshare desktop-file-validate file; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh installs it)"
done
[ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build: the app is not part of this build"

work=$(mktemp -d /tmp/orbin-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

# 1. The package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
debs=("$work"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages, not one: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# 2. What it holds: the app and the two files a desktop needs to show it.
expected="./usr/bin/orbin-phone
./usr/share/applications/orbin-phone.desktop
./usr/share/icons/hicolor/scalable/apps/orbin-phone.svg"
held=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$held" = "$expected" ] || fail "the package holds
$held
instead of
$expected"
dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work/unpacked/usr/share/applications/orbin-phone.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=orbin-phone' "$work/unpacked/usr/share/applications/orbin-phone.desktop" || fail "the desktop entry does not start orbin-phone"
grep -qx 'Icon=orbin-phone' "$work/unpacked/usr/share/applications/orbin-phone.desktop" || fail "the desktop entry does not name the icon"
# Phone shells list only the apps that say they fit a phone's screen.
grep -qx 'X-Purism-FormFactor=Workstation;Mobile;' "$work/unpacked/usr/share/applications/orbin-phone.desktop" ||
  fail "the desktop entry does not say the app fits phones"
file "$work/unpacked/usr/bin/orbin-phone" | grep -q 'ELF.*, stripped$' || fail "the app in the package is not a stripped program"

# 3. Every dependency it declares names a package that is installed here,
#    at a version that satisfies it, so that a wrong name or version shows up
#    now and not on a person's machine.
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package declares no dependencies"
for required in qml6-module-qtquick-controls qml6-module-qtwebengine qt6-qpa-plugins libqt6core6 libssl3; do
  grep -Eq "(^|, )$required( |,|$)" <<<"$depends" || fail "the package does not depend on $required"
done
satisfied() { # name [op version]
  local status version package
  # With a second architecture installed (the arm64 cross build's packages),
  # a bare name matches one copy per architecture: ask for this machine's
  # own, and by the bare name only for packages of no architecture.
  package="$1:$(dpkg --print-architecture)"
  dpkg-query -W "$package" >/dev/null 2>&1 || package=$1
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null) || return 1
  [ "$status" = "ii " ] || return 1
  [ $# -eq 1 ] && return 0
  version=$(dpkg-query -W -f='${Version}' "$package")
  dpkg --compare-versions "$version" "$2" "$3"
}
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
  met=no
  IFS='|' read -ra choices <<<"$clause"
  for choice in "${choices[@]}"; do
    # "name", "name:arch" or "name (op version)"
    read -r name constraint <<<"$(sed -E 's/^ *([^ (:]+)(:[a-z0-9]+)? *(\((.*)\))? *$/\1 \4/' <<<"$choice")"
    if [ -n "$constraint" ]; then
      read -r op version <<<"$constraint"
      satisfied "$name" "$op" "$version" && met=yes
    else
      satisfied "$name" && met=yes
    fi
  done
  [ "$met" = yes ] || fail "the package depends on \"${clause# }\", which is not installed here (tools/install-deps.sh installs what the app needs at run time)"
done
echo "every declared dependency is installed"

# 4. Installed with dpkg in a throwaway system, and started from there.
unshare --mount --net --pid --fork --mount-proc bash -s "$deb" "$work" <<'INSIDE'
set -euo pipefail
deb=$1
work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

for folder in /usr /etc /var/lib/dpkg /var/log; do
  layer=$work/overlay/${folder//\//_}
  mkdir -p "$layer/upper" "$layer/work"
  mount -t overlay overlay -o "lowerdir=$folder,upperdir=$layer/upper,workdir=$layer/work" "$folder" ||
    { echo "SKIPPED: this kernel cannot lay an overlay over $folder"; exit 77; }
done

dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg could not install the package"; }
[ "$(dpkg-query -W -f='${db:Status-Abbrev}' orbin-phone)" = "ii " ] || fail "dpkg does not list orbin-phone as installed"
[ "$(command -v orbin-phone)" = /usr/bin/orbin-phone ] || fail "orbin-phone is not on the PATH after the install"
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' orbin-phone)"

# A private home and runtime folder; Qt's software renderer logs each frame,
# and the first one means the window and its first screen are up.
mkdir -m 0700 "$work/home" "$work/runtime"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true" QT_MESSAGE_PATTERN='%{category}: %{message}' \
  orbin-phone </dev/null 2>"$work/app.err" &
app=$!
for _ in $(seq 600); do
  grep -q '^qt.scenegraph.time.renderloop: Frame rendered' "$work/app.err" && break
  kill -0 "$app" 2>/dev/null || { cat "$work/app.err"; fail "the installed app ended before it drew its first screen"; }
  sleep 0.1
done
grep -q '^qt.scenegraph.time.renderloop: Frame rendered' "$work/app.err" || { cat "$work/app.err"; fail "the installed app drew nothing within 60 s"; }
echo "the installed app drew its first screen"

# A few seconds more, so that what the first screen does next (its search
# ending with no address to look on) can warn too.
sleep 3
kill -0 "$app" 2>/dev/null || { cat "$work/app.err"; fail "the installed app ended by itself after its first screen"; }
kill "$app"
wait "$app" 2>/dev/null || true

# The start says nothing at all: the frame reports asked for above aside.
unexpected=$(grep -v -e '^qt.scenegraph.time.renderloop: ' -e '^$' "$work/app.err" || true)
[ -z "$unexpected" ] || fail "the installed app said something as it started:
$unexpected"
echo "the installed app started cleanly"
INSIDE
