#!/usr/bin/env bash
# Runs a command on a display of its own: a fresh Xvfb screen 1280x1024 with 24-bit colour.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
