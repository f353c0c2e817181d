# Runs one terminal case: run.sh GAME CASE.
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux is missing (tools/install-deps --tests)" >&2; exit 1; }
export GAME=$1
exec bash "$(dirname "$0")/$2.sh"
