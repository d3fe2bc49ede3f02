#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every package the build, the app and the tests need (Debian 12).
#   tools/install-deps.sh           the native (amd64) build
#   tools/install-deps.sh --arm64   and the cross build for arm64 phones beside it
#                                   (cmake/aarch64-linux-gnu.cmake) and its emulator
set -euo pipefail
arm64=no
case "${1:-}" in
  "") ;;
  --arm64) arm64=yes ;;
  *) echo "usage: $0 [--arm64]" >&2; exit 2 ;;
esac
packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev rapidjson-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  libqt6svg6
  qt6-webengine-dev qml6-module-qtwebengine qml6-module-qtwebchannel libqt6webenginecore6-bin
  qt6-multimedia-dev qml6-module-qtmultimedia gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qcoro-qt6-dev
  clang libclang-rt-14-dev
  iproute2 curl
  dpkg-dev file desktop-file-utils
  weston qt6-wayland
  xvfb xauth dbus-daemon at-spi2-core python3 python3-gi gir1.2-atspi-2.0 python3-pyatspi python3-xlib imagemagick
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
[ "$arm64" = yes ] || exit 0

# The arm64 build, on the same machine: Debian 12's multiarch packages. The
# Qt 6 -dev packages are "Multi-Arch: same", so their :arm64 copies install
# beside the :amd64 ones; their CMake files name the host tools (moc, rcc,
# qmlcachegen...) by paths under /usr/lib/qt6, which the :amd64 -dev-tools
# packages hold ("Multi-Arch: foreign"), so the cross build runs the native
# tools. The :arm64 libraries must be the same versions as the :amd64 ones,
# so this may upgrade a few of those to the archive's current point release.
# The runtime packages (QML modules, platform plugins, GStreamer) let the
# emulated app start here under qemu-user.
$sudo dpkg --add-architecture arm64
$sudo apt-get update -qq
arm64_packages=(
  crossbuild-essential-arm64 qemu-user-static
  libssl-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libsimdjson14:arm64
  qt6-base-dev:arm64 qt6-declarative-dev:arm64 qt6-webengine-dev:arm64 qt6-multimedia-dev:arm64 qcoro-qt6-dev:arm64
  qt6-qpa-plugins:arm64 libqt6svg6:arm64
  qml6-module-qtqml:arm64 qml6-module-qtqml-workerscript:arm64 qml6-module-qtquick:arm64 qml6-module-qtquick-window:arm64
  qml6-module-qtquick-controls:arm64 qml6-module-qtquick-templates:arm64 qml6-module-qtquick-layouts:arm64
  qml6-module-qtwebengine:arm64 qml6-module-qtwebchannel:arm64 qml6-module-qtmultimedia:arm64
  qt6-wayland:arm64
)
$sudo apt-get install -y -qq --no-install-recommends "${arm64_packages[@]}" >/dev/null

# libsimdjson-dev is the one -dev package that is not "Multi-Arch: same":
# apt would remove the :amd64 one to install the :arm64 one. What the cross
# build needs of it is its CMake package and the link-time name of the
# library (the header is the same file for both, and the library itself is
# libsimdjson14:arm64, which co-installs); those are copied from the :arm64
# package into the arm64 library folder, where no installed package has files.
if [ ! -f /usr/lib/aarch64-linux-gnu/cmake/simdjson/simdjson-config.cmake ]; then
  unpack=$(mktemp -d)
  trap 'rm -rf "$unpack"' EXIT
  version=$(dpkg-query -W -f='${Version}' libsimdjson14:arm64)
  (cd "$unpack" && apt-get download -qq "libsimdjson-dev:arm64=$version" 2>/dev/null && dpkg-deb -x ./libsimdjson-dev_*_arm64.deb root)
  cmp -s "$unpack/root/usr/include/simdjson.h" /usr/include/simdjson.h ||
    { echo "the arm64 simdjson header differs from the installed one" >&2; exit 1; }
  $sudo cp -a "$unpack"/root/usr/lib/aarch64-linux-gnu/{cmake,pkgconfig,libsimdjson.so} /usr/lib/aarch64-linux-gnu/
fi
