#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and starts Tackly from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ]; then
    echo "Tackly needs an X11 desktop, but no display is set (DISPLAY is empty)." >&2
    exit 1
fi
exec build/program/Tackly "$@"
