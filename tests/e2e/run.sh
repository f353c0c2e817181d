#!/usr/bin/env bash
# run.sh GAME CASE: runs one end-to-end case under a virtual X display of 1280x960,
# where the 640x480 PlayMode is shown at exactly twice its size.
set -euo pipefail
export LC_ALL=C.UTF-8
export GAME=$1
# Leaks are checked in the real program too; lsan.supp lets through only what the
# desktop's libraries keep to the end of a run, which the game cannot free.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../with-xvfb.sh" 1280x960 bash "$here/$2.sh"
