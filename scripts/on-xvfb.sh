#!/usr/bin/env bash
# Runs a command on a display of its own: a fresh Xvfb screen 1280x1024 with 24-bit colour, under
# a window manager (scripts/with-wm.sh).
# The search for a free display starts at a random number, so that commands started at the same
# time (tests and benchmarks) do not race for the same one. The server is told not to reset when
# its last client leaves: a test that ends the program and then connects again must find it there.
set -euo pipefail
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    "$(dirname "$0")/with-wm.sh" "$@"
