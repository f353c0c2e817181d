#!/usr/bin/env bash
# The game thread's waits in Present while the window is resized and toggled, beside a
# bare mutex hand-off, on virtual screens of 1920x1080 and 3840x2160.
# Usage: bench/present_waits.sh [BUILD_DIR] [SECONDS per size, default 10]
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-10}
for size in 1920x1080 3840x2160; do
  echo "Screen $size:"
  bash "$(dirname "$0")/../tests/with-xvfb.sh" "$size" "$build/bench/present_waits" "$seconds"
done
