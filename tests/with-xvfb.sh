#!/usr/bin/env bash
# with-xvfb.sh WIDTHxHEIGHT COMMAND...: runs the command on a virtual X display of its
# own. A display number in use makes Xvfb fail at once and the next is tried, so cases
# running side by side never race for one, as they can with xvfb-run -a.
set -euo pipefail
export LC_ALL=C.UTF-8
size=$1
shift
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
xvfb=
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
# The display number comes from this script's process number, far above the numbers that
# -displayfd alone would pick (the lowest free): a case that kills its server while its
# game is still connecting must not see a later case's server take the same number.
first=$((1000 + $$ % 30000))
for number in $(seq "$first" $((first + 19))); do
  Xvfb ":$number" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$fifo_dir/display" >"$fifo_dir/log" 2>&1 &
  xvfb=$!
  # The server writes its number when it is ready, or the pipe closes as it fails.
  if read -r -t 20 ready <"$fifo_dir/display" && [ "$ready" = "$number" ]; then break; fi
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$xvfb" ] || { cat "$fifo_dir/log" >&2; exit 1; }
export DISPLAY=":$number"
export XVFB_PID=$xvfb  # for a case that takes the display away
unset WAYLAND_DISPLAY
set +e
"$@"
status=$?
exit "$status"
