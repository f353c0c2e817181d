#!/usr/bin/env bash
# Peak memory of the real game (build/quorvane) under Xvfb along the skip-name path: the
# title, the name entry with the skip name, and the light trail to its crash. The figure
# is the maximum resident set size that /usr/bin/time -v reports for the whole process.
# Usage: bench/peak_memory.sh [build/quorvane]
set -euo pipefail
game=$(realpath "${1:-build/quorvane}")
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$(dirname "$0")/../tests/with-xvfb.sh" 1280x960 bash "$0" "$game"
fi
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

die() {
  echo "peak_memory.sh: $*" >&2
  exit 1
}

/usr/bin/time -v -o "$work/time" "$game" >"$work/out" 2>"$work/err" </dev/null &
pid=$!
id=""
for _ in $(seq 200); do
  id=$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
  [ -n "$id" ] && break
  sleep 0.05
done
[ -n "$id" ] || die "no window named Quorvane"
xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
xdotool type --delay 20 vuq
xdotool key Return
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && die "the game did not end within 15 s"
wait "$pid" || die "the game's status was not 0"
grep -qx "Game Over!!!" "$work/out" || die "the run did not reach Game Over!!!"
kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time")
[ -n "$kib" ] || die "no maximum resident set size in /usr/bin/time's report"
echo "Peak memory of the real game under Xvfb:"
echo "| What | Target | Measured |"
echo "|---|---|---|"
awk -v kib="$kib" 'BEGIN { printf "| Peak resident memory, skip-name run to Game Over | none set | %.1f MiB |\n", kib / 1024 }'
