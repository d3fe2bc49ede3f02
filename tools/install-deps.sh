#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every package the build, the app and the tests need (Debian 12).
set -euo pipefail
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
  xvfb xauth dbus-daemon at-spi2-core python3 python3-gi gir1.2-atspi-2.0 python3-pyatspi python3-xlib imagemagick
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
