#!/usr/bin/env bash
# The Windows program's CPU use under Wine, in one run on one Xvfb, beside two others:
# the same minimal SDL2 program the Linux figures are measured against
# (bench/sdl_reference.cpp: one box lit 100 times a second), cross-built the same way
# and run under the same Wine, and the Linux game. At the name prompt (the game waiting
# for a key) and during the light trail, as a share of one core. Under Wine each figure
# is the program's own process, with its wineserver's beside it (Wine's own overhead:
# window messages, timers and waits go through it); the wineserver is the one serving
# this script's own prefix, found by its folder, never another prefix's. Rounds
# alternate the programs, so all see the same load; the last lines give the medians and
# the game's ratios to the reference.
# Needs tools/build-windows first; builds the Linux program in build-windows/native and
# the reference in build-windows/bench.
# Usage: bench/windows_cpu.sh [seconds per figure] [rounds]
set -euo pipefail
seconds=${1:-5}
rounds=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
sdl=$root/build-windows/sdl/2.26.5+dfsg-1/install
reference=$root/build-windows/bench/sdl_reference.exe
if [ -z "${DISPLAY:-}" ]; then
  cmake --build "$root/build-windows/native" -j6 --target quorvane >/dev/null
  [ -f "$sdl/lib/pkgconfig/sdl2.pc" ] || { echo "windows_cpu.sh: run tools/build-windows first" >&2; exit 1; }
  pc() { PKG_CONFIG_LIBDIR=$sdl/lib/pkgconfig pkg-config --define-variable=prefix="$sdl" --static "$@" sdl2; }
  mkdir -p "$(dirname "$reference")"
  # shellcheck disable=SC2046
  x86_64-w64-mingw32-g++-posix -O2 -DSDL_MAIN_HANDLED "$root/bench/sdl_reference.cpp" $(pc --cflags) \
    -static -Wl,--no-insert-timestamp $(pc --libs) -o "$reference"
  exec bash "$root/tests/with-xvfb.sh" 1280x960 bash "$0" "$seconds" "$rounds"
fi
linux=$root/build-windows/native/quorvane
exe=$root/build-windows/game/quorvane.exe
[ -x "$linux" ] && [ -f "$exe" ] && [ -f "$reference" ] ||
  { echo "windows_cpu.sh: run tools/build-windows first" >&2; exit 1; }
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
trap 'kill "${pid:-}" 2>/dev/null || true; "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; rm -rf "$work"' EXIT

# The wineserver of this prefix: it works in a folder named after the prefix's device
# and inode numbers (server-DEV-INODE, in hexadecimal).
server_dir=$(stat -c '%d %i' "$WINEPREFIX" | awk '{ printf "server-%x-%x", $1, $2 }')
server_pid() {
  local p
  for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    [ "$(basename "$(readlink "/proc/$p/cwd" 2>/dev/null)")" = "$server_dir" ] && { echo "$p"; return; }
  done
  echo "windows_cpu.sh: no wineserver serves $WINEPREFIX" >&2
  exit 1
}
server=$(server_pid)

# ticks PID: the run time of all its threads so far, in ns.
ticks() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d\n", ns }'; }

# figure SECONDS: "program% server%" over that time.
figure() {
  local p0 s0 p1 s1 t0 t1
  p0=$(ticks "$pid"); s0=$(ticks "$server"); t0=$(date +%s.%N)
  sleep "$1"
  p1=$(ticks "$pid"); s1=$(ticks "$server"); t1=$(date +%s.%N)
  awk -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f %.2f\n", p / 1e7 / (t1 - t0), s / 1e7 / (t1 - t0) }'
}

# window NAME TITLE: waits for the window and gives it the focus.
window() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  [ -n "$id" ] || { echo "windows_cpu.sh: no window from $1" >&2; exit 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
}

# game NAME PROGRAM...: one round of the game; prints "prompt% server% trail% server%".
game() {
  local name=$1
  shift
  "$@" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  window "$name" Quorvane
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
  echo "$prompt $trail"
}

# reference: one round of the reference under Wine, 3 s of its boxes; prints "% server%".
run_reference() {
  "$root/tools/wine-run" "$reference" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  window reference "Quorvane reference"
  sleep 0.5
  figure 3
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

printf '%-22s %8s %13s %8s %13s\n' program prompt% "(wineserver%)" trail% "(wineserver%)"
for round in $(seq "$rounds"); do
  read -r p _ t _ <<<"$(game linux "$linux")"
  printf '%-22s %8s %13s %8s %13s\n' "linux, round $round" "$p" "(-)" "$t" "(-)"
  echo "$t" >>"$work/linux"
  read -r p ps t ts <<<"$(game wine "$root/tools/wine-run" "$exe")"
  printf '%-22s %8s %13s %8s %13s\n' "wine, round $round" "$p" "($ps)" "$t" "($ts)"
  echo "$t $ts" >>"$work/wine"
  read -r t ts <<<"$(run_reference)"
  printf '%-22s %8s %13s %8s %13s\n' "reference, round $round" - "(-)" "$t" "($ts)"
  echo "$t $ts" >>"$work/reference"
done

median() { cut -d ' ' -f "$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo
echo "Light trail under Wine, medians of $rounds rounds (share of one core):"
echo "| | program | its wineserver |"
echo "|---|---|---|"
echo "| quorvane.exe | $(median "$work/wine" 1)% | $(median "$work/wine" 2)% |"
echo "| the reference under Wine | $(median "$work/reference" 1)% | $(median "$work/reference" 2)% |"
awk -v g="$(median "$work/wine" 1)" -v r="$(median "$work/reference" 1)" \
  -v gs="$(median "$work/wine" 2)" -v rs="$(median "$work/reference" 2)" \
  'BEGIN { printf "| game / reference (goal: at most 1.3x each) | %.2fx | %.2fx |\n", g / r, gs / rs }'
echo "| the Linux game, for scale | $(median "$work/linux" 1)% | |"
