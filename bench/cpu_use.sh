#!/usr/bin/env bash
# Measures the CPU use of the real game (build/quorvane) under Xvfb while it waits:
# at the name prompt, in the title's pause, and while the light trail runs.
# Usage: bench/cpu_use.sh [build/quorvane] [seconds per figure]
set -euo pipefail
game=$(realpath "${1:-build/quorvane}")
seconds=${2:-10}
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$(dirname "$0")/../tests/with-xvfb.sh" 1280x960 bash "$0" "$game" "$seconds"
fi
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# cpu_over PID SECONDS: the share of one core the process used over that time.
cpu_over() {
  local t0 t1 w0 w1
  t0=$(ticks "$1"); w0=$(date +%s.%N)
  sleep "$2"
  t1=$(ticks "$1"); w1=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v hz="$hz" -v w0="$w0" -v w1="$w1" \
    'BEGIN { printf "%.2f%%", 100 * t / hz / (w1 - w0) }'
}
start() {
  "$game" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  for _ in $(seq 100); do
    id=$(xdotool search --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  xdotool windowfocus --sync "$id" 2>/dev/null || true
}

start
sleep 1
pause=$(cpu_over "$pid" 3)  # inside the title's 5-second pause
xdotool key Shift_L          # ends the pause; the name prompt waits
sleep 1
prompt=$(cpu_over "$pid" "$seconds")
kill "$pid"; wait "$pid" 2>/dev/null || true

start
xdotool type vuq; xdotool key Return
sleep 0.5
trail=$(cpu_over "$pid" 2)  # the trail runs into the right bound after about 4 s
kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true

echo "CPU use, share of one core:"
echo "  title pause (3 s):         $pause   (target under 2%)"
echo "  name prompt (${seconds} s):        $prompt   (target under 2%)"
echo "  light trail running (2 s): $trail   (target under 5%)"
