#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's screenshots: the window tests render the app offscreen
# against the reference household computer on loopback and save each step;
# the place list, the Files and Maps pages and the platform's page also at
# 360x720, 412x915 and 720x360 (on its side).
#   tools/screenshots.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=docs/screenshots
mkdir -p "$out"
cmake --build "$build" --target screens_app_test screens_composer_test
for test in screens_app_test screens_composer_test; do
  ORBIN_SCREENSHOT_DIR="$PWD/$out" QT_QPA_PLATFORM=offscreen "$build/tests/$test" --gtest_brief=1
done
ls "$out"
