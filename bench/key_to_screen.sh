#!/usr/bin/env bash
# A key to its echo on the screen, from outside (bench/key_to_screen): the game's echo at
# the name prompt beside the reference's (bench/sdl_reference --echo, which draws in
# its own event loop) and the reference's with the game's two hops between threads
# (--echo-hop), in alternating rounds on one virtual screen of each size.
# Usage: bench/key_to_screen.sh [BUILD_DIR] [KEYS per round, default 300] [ROUNDS, default 2]
set -euo pipefail
build=$(realpath "${1:-build}")
keys=${2:-300}
rounds=${3:-2}
if [ -z "${KEY_TO_SCREEN_SIZE:-}" ]; then
  for size in 1280x960 3840x2160; do
    echo "Screen $size:"
    KEY_TO_SCREEN_SIZE=$size bash "$(dirname "$0")/../tests/with-xvfb.sh" "$size" bash "$0" \
      "$build" "$keys" "$rounds"
  done
  exit 0
fi
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  "$build/quorvane" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  # The title, then a Shift to end its pause: the name prompt waits for keys.
  until grep -q "Made by the Quorvane team" "$work/out" 2>/dev/null; do sleep 0.05; done
  xdotool search --sync --name '^Quorvane$' windowfocus --sync key Shift_L
  sleep 1
  "$build/bench/key_to_screen" Quorvane "$keys"
  kill "$pid"
  wait "$pid" || true
  for mode in echo echo-hop; do
    "$build/bench/sdl_reference" --$mode &
    pid=$!
    printf '%s ' "--$mode"
    "$build/bench/key_to_screen" "Quorvane reference" "$keys"
    kill "$pid"
    wait "$pid" || true
  done
done
