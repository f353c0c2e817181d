#!/usr/bin/env bash
# The README's pictures are the ones the game draws now (tools/screenshots makes them).
# Usage: docs_screenshots.sh BUILD_DIR
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
for name in title level bonus; do
  drawn=$1/art/screenshot-$name.png
  [ -f "$drawn" ] || { echo "no $drawn: the build draws it (target desktop_files)"; exit 1; }
  if ! cmp -s "$drawn" "$top/docs/images/$name.png"; then
    echo "docs/images/$name.png is not what the game draws now: run tools/screenshots"
    status=1
  fi
done
exit "$status"
