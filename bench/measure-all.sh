#!/usr/bin/env bash
# Runs every measurement of bench/ on this machine and prints one table of the figures
# with their targets: CPU use and wake-ups while waiting, the trail's CPU beside the
# reference program's (bench/sdl_reference.cpp) on both drawing paths, key-down
# latency and the trail's pace, the console's hot paths, start-up time and peak memory
# of both paths beside the reference. Builds what it needs first. The window figures
# run under a virtual X display of 1280x960 (Xvfb).
# Usage: bench/measure-all.sh [build directory, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$(realpath -m "${1:-$top/build}")
xvfb="$top/tests/with-xvfb.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Building in $build ..." >&2
cmake -S "$top" -B "$build" -DQUORVANE_BENCH=ON >/dev/null
cmake --build "$build" -j8 --target quorvane console_bench key_latency first_frame \
  sdl_reference game_renderer >/dev/null

echo "CPU use (about 2 minutes) ..." >&2
bash "$here/cpu_use.sh" "$build" 10 5 | grep -E '^\| (CPU|Wake|Frames)' >"$work/rows"

echo "Key-down latency ..." >&2
bash "$xvfb" 1280x960 "$build/bench/key_latency" --benchmark_format=json >"$work/latency.json" \
  2>/dev/null
echo "Console hot paths ..." >&2
"$build/bench/console_bench" --benchmark_format=json >"$work/console.json" 2>/dev/null
python3 - "$work/latency.json" "$work/console.json" >>"$work/rows" <<'PY'
import json, sys
latency = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
for name, what in [
    ("KeyDownToPauseEnd/sdl", "Key-down to the game acting, SDL host, in Pause"),
    ("KeyDownToWaitForKeyEnd/sdl", "Key-down to the game acting, SDL host, in the key wait"),
    ("KeyDownToTrailTurn/sdl", "Key-down to the game acting, SDL host, in a trail step"),
    ("KeyDownToPauseEnd/console", "Key-down to the game acting, console alone, in Pause"),
    ("KeyDownToWaitForKeyEnd/console", "Key-down to the game acting, console alone, in the key wait"),
    ("KeyDownToTrailTurn/console", "Key-down to the game acting, console alone, in a trail step"),
]:
    b = latency[name]
    if b.get("error_occurred"):
        print(f"| {what} | within 1 ms | not measured: {b['error_message']} |")
        continue
    print(f"| {what} (median / p99 / max) | within 1 ms | "
          f"{b['p50_us']:.0f} / {b['p99_us']:.0f} / {b['max_us']:.0f} µs |")
pace = latency["TrailPace/sdl"]
print(f"| The trail's pace, SDL host, 300 steps | 100 steps a second | "
      f"{pace['steps_per_second']:.2f} steps a second |")
console = {b["name"]: b for b in json.load(open(sys.argv[2]))["benchmarks"]}
for name, what, target, scale, unit in [
    ("BM_EventPointIdle", "`EventPoint`, nothing pressed", "about 1 ns", 1, "ns"),
    ("BM_KeyPollEmpty", "`KeyPoll`, empty buffer", "no allocation, no wait", 1, "ns"),
    ("BM_BreakCheckIdle", "`BreakCheck`, nothing pressed", "a few ns", 1, "ns"),
    ("BM_DelayCountsOfOneStep", "9000 idle event points (one step's delay)", "microseconds",
     1e-3, "µs"),
]:
    b = console[name]
    assert b["time_unit"] == "ns"
    print(f"| {what} | {target} | {b['real_time'] * scale:.2f} {unit} |")
PY

echo "Start-up time ..." >&2
startup() {
  local what=$1
  shift
  bash "$xvfb" 1280x960 "$build/bench/first_frame" "$@" | sed -n "s/.*window shown median \([0-9.]*\), max \([0-9.]*\); title shown median \([0-9.]*\), max \([0-9.]*\)\$/| Start-up, launch to the first picture shown, $what (median \/ max of 10) | none set | \3 \/ \4 ms |/p"
}
startup "game, window surface" "$build/quorvane" 10 >>"$work/rows"
startup "reference, window surface" "$build/bench/sdl_reference" 10 "Quorvane reference" >>"$work/rows"
startup "game, 3D renderer" "$build/bench/game_renderer" 10 >>"$work/rows"
startup "reference, 3D renderer" "$build/bench/sdl_reference" 10 "Quorvane reference" --renderer \
  >>"$work/rows"

echo "Peak memory ..." >&2
bash "$here/peak_memory.sh" "$build" | grep '^| Peak' >>"$work/rows"

echo "Measured on $(nproc) cores, $(uname -sr), $(date -u +%Y-%m-%d):"
echo "| What | Target | Measured |"
echo "|---|---|---|"
cat "$work/rows"
