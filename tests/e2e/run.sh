#!/usr/bin/env bash
# run.sh GAME CASE: runs one end-to-end case under a virtual X display of 1280x960,
# where the 640x480 PlayMode is shown at exactly twice its size.
set -euo pipefail
export GAME=$1
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run -a -s "-screen 0 1280x960x24 -nolisten tcp" bash "$here/$2.sh"
