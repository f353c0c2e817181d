#!/usr/bin/env bash
# with-xvfb.sh WIDTHxHEIGHT COMMAND...: runs the command on a virtual X display of its
# own. Xvfb picks a free display number itself (-displayfd), so cases running side by
# side never race for one, as they can with xvfb-run -a.
set -euo pipefail
export LC_ALL=C.UTF-8
size=$1
shift
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo_dir/display" \
  >"$fifo_dir/log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
read -r -t 20 number <"$fifo_dir/display" || { cat "$fifo_dir/log" >&2; exit 1; }
export DISPLAY=":$number"
export XVFB_PID=$xvfb  # for a case that takes the display away
unset WAYLAND_DISPLAY
set +e
"$@"
status=$?
exit "$status"
