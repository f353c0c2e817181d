#!/usr/bin/env bash
# Peak memory of the real game under Xvfb along the skip-name path (the title, the name
# entry with the skip name, and the light trail to its crash), drawn through the
# window's own surface (build/quorvane) and through the 3D-renderer fallback
# (build/bench/game_renderer), beside the reference (bench/sdl_reference.cpp) run for
# as long on each path. The figure is the maximum resident set size that
# /usr/bin/time -v reports for the whole process.
# Usage: bench/peak_memory.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$(dirname "$0")/../tests/with-xvfb.sh" 1280x960 bash "$0" "$build"
fi
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

die() {
  echo "peak_memory.sh: $*" >&2
  exit 1
}

# peak: the maximum resident set size of the last run, in MiB.
peak() {
  local kib
  kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time")
  [ -n "$kib" ] || die "no maximum resident set size in /usr/bin/time's report"
  awk -v kib="$kib" 'BEGIN { printf "%.1f", kib / 1024 }'
}

# game PROGRAM: a skip-name run to Game Over; prints its peak.
game() {
  /usr/bin/time -v -o "$work/time" "$1" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  [ -n "$id" ] || die "no window named Quorvane"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  for _ in $(seq 200); do
    grep -qF "Made by the Quorvane team" "$work/out" && break
    sleep 0.05
  done
  xdotool type --delay 20 vuq
  xdotool key Return
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && die "$1 did not end within 15 s: $(cat "$work/out" "$work/err")"
  wait "$pid" || die "the game's status was not 0"
  grep -qx "Game Over!!!" "$work/out" || die "the run did not reach Game Over!!!"
  peak
}

# reference [--renderer]: the reference for as long as the trail runs; prints its peak.
reference() {
  /usr/bin/time -v -o "$work/time" "$build/bench/sdl_reference" "$@" 5 >/dev/null 2>&1 \
    </dev/null || die "the reference failed"
  peak
}

surface=$(game "$build/quorvane")
ref_surface=$(reference)
renderer=$(game "$build/bench/game_renderer")
ref_renderer=$(reference --renderer)
echo "Peak memory under Xvfb:"
echo "| What | Target | Measured |"
echo "|---|---|---|"
echo "| Peak memory, skip-name run to Game Over, window surface: game / reference | none set | $surface / $ref_surface MiB |"
echo "| Peak memory, skip-name run to Game Over, 3D renderer: game / reference | none set | $renderer / $ref_renderer MiB |"
