#!/usr/bin/env bash
# Installs the Debian packages Tackly needs (only those missing), then configures and builds it.
# The program folder (program, tackly.mdb, lang/, help/) is laid out in build/program.
#   scripts/setup.sh [extra-package ...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config
          qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev
          libsqlitecpp-dev libsqlite3-dev libicu-dev
          libxcb1-dev libxcb-keysyms1-dev
          xdg-utils fonts-dejavu-core "$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${TACKLY_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
