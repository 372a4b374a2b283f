#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test with CTest: unit and GUI
# tests on the offscreen platform, end-to-end tests on their own Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb xauth xdotool x11-utils imagemagick openbox clang-format dbus-daemon
cd "${TACKLY_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
