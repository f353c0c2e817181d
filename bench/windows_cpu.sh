#!/usr/bin/env bash
# The Windows program's CPU use under Wine beside the Linux program's, in one run on one
# Xvfb: at the name prompt (the game waiting for a key) and during the light trail, as
# a share of one core. Under Wine the figure is the program's own process, with the
# wineserver's share (Wine's own overhead: every window message and wait goes through
# it) given beside it. Rounds alternate the two programs, so both see the same load.
# Needs tools/build-windows first; builds the Linux program in build-windows/native.
# Usage: bench/windows_cpu.sh [seconds per figure] [rounds]
set -euo pipefail
seconds=${1:-5}
rounds=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  cmake --build "$root/build-windows/native" -j6 --target quorvane >/dev/null
  exec bash "$root/tests/with-xvfb.sh" 1280x960 bash "$0" "$seconds" "$rounds"
fi
linux=$root/build-windows/native/quorvane
exe=$root/build-windows/game/quorvane.exe
[ -x "$linux" ] && [ -f "$exe" ] || { echo "windows_cpu.sh: run tools/build-windows first" >&2; exit 1; }
export QUORVANE_WINEPREFIX=$root/build-windows/wine/bench
export WINEPREFIX=$QUORVANE_WINEPREFIX
wineserver=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/.made" ]; then
  "$root/tools/wine-run" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  touch "$WINEPREFIX/.made"
fi
"$wineserver" -p 2>/dev/null || true
"$root/tools/wine-run" wineboot </dev/null >/dev/null 2>&1
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT

# ticks PID: the run time of all its threads so far, in ns.
ticks() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d\n", ns }'; }
server_pid() { pgrep -n -x wineserver64 || pgrep -n -x wineserver || echo 0; }

# figure SECONDS: "program% server%" over that time.
figure() {
  local server p0 s0 p1 s1 t0 t1
  server=$(server_pid)
  p0=$(ticks "$pid"); s0=$(ticks "$server"); t0=$(date +%s.%N)
  sleep "$1"
  p1=$(ticks "$pid"); s1=$(ticks "$server"); t1=$(date +%s.%N)
  awk -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f %.2f\n", p / 1e7 / (t1 - t0), s / 1e7 / (t1 - t0) }'
}

# run NAME PROGRAM...: one round of one program; prints "NAME prompt% server% trail% server%".
run() {
  local name=$1; shift
  "$@" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  [ -n "$id" ] || { echo "windows_cpu.sh: no window from $name" >&2; exit 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  for _ in $(seq 300); do grep -qF "Made by" "$work/out" && break; sleep 0.05; done
  xdotool key Shift_L
  sleep 1
  local prompt trail
  prompt=$(figure "$seconds")
  xdotool type --delay 20 vuq
  xdotool key Return
  # The trail starts a moment after the skip name; it runs about 4 s to the right bound.
  sleep 0.5
  trail=$(figure 3)
  wait "$pid" || true
  echo "$name $prompt $trail"
}

echo "program           prompt%  (wineserver%)  trail%  (wineserver%)"
for round in $(seq "$rounds"); do
  for which in linux windows; do
    if [ "$which" = linux ]; then
      line=$(run linux "$linux")
    else
      line=$(run wine "$root/tools/wine-run" "$exe")
    fi
    read -r n p ps t ts <<<"$line"
    if [ "$which" = linux ]; then ps=-; ts=-; fi
    printf "%-8s round %d %7s  %13s  %6s  %13s\n" "$n" "$round" "$p" "($ps)" "$t" "($ts)"
  done
done
