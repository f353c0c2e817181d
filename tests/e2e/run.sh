#!/usr/bin/env bash
# run.sh GAME CASE: runs one end-to-end case under a virtual X display of 1280x960,
# where the 640x480 PlayMode is shown at exactly twice its size.
set -euo pipefail
export LC_ALL=C.UTF-8
export GAME=$1
# The desktop's libraries (X11, D-Bus, the GL driver SDL loads and unloads) keep
# allocations to the end or lose their names when unloaded, which LeakSanitizer cannot
# tell from ours: leaks are checked in the unit tests, where all code is the game's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../with-xvfb.sh" 1280x960 bash "$here/$2.sh"
