#!/usr/bin/env bash
# The game in a terminal beside the game in a window, in one run: the CPU of the game's
# process while the light trail runs (a share of one core, from the kernel's run time of
# its threads, /proc/PID/task/*/schedstat), and the bytes a second the terminal gets at
# the name prompt and during the trail (tmux pipe-pane). The terminal is a tmux pane of
# 100x32 with 24-bit colour; the window is the desktop program under Xvfb. Rounds
# alternate, so both see the same machine load.
# Usage: bench/terminal_cpu.sh [BUILD_DIR] [rounds]
set -euo pipefail
export LC_ALL=C.UTF-8  # tmux keeps the braille only in a UTF-8 locale
build=$(realpath "${1:-build}")
rounds=${2:-3}
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$(dirname "$0")/../tests/with-xvfb.sh" 1280x960 bash "$0" "$build" "$rounds"
fi
work=$(mktemp -d)
socket="quorvane-bench-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
die() { echo "terminal_cpu.sh: $*" >&2; exit 1; }

cpu_ns() { awk '{ ns += $1 } END { printf "%d\n", ns }' /proc/"$1"/task/*/schedstat; }
now() { date +%s.%N; }
# measure PID SECONDS: per cent of a core over that time.
measure() {
  local ns0 ns1 t0 t1
  ns0=$(cpu_ns "$1"); t0=$(now)
  sleep "$2"
  ns1=$(cpu_ns "$1"); t1=$(now)
  awk -v ns="$((ns1 - ns0))" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f\n", ns / (1e7 * (t1 - t0)) }'
}
size() { stat -c %s "$work/bytes" 2>/dev/null || echo 0; }
pane_has() { tmux_ capture-pane -p | grep -qF -- "$1"; }
wait_pane() {
  for _ in $(seq 300); do pane_has "$1" && return 0; sleep 0.05; done
  die "the pane never showed '$1'"
}

# terminal: "prompt-bytes-per-second trail-bytes-per-second trail-cpu"
terminal() {
  rm -f "$work/bytes"
  tmux_ new-session -d -x 100 -y 32 \
    "echo \$\$ >$work/shell; exec env COLORTERM=truecolor TERM=tmux-256color $build/quorvane --terminal"
  wait_pane "RP Rating"
  tmux_ send-keys F1
  wait_pane "What is your name?"
  pid=$(pgrep -P "$(cat "$work/shell")" || cat "$work/shell")
  tmux_ pipe-pane -o "cat >>$work/bytes"
  sleep 0.3
  local b0 b1 t0 t1 prompt trail cpu ns0 ns1
  b0=$(size); t0=$(now); sleep 3; b1=$(size); t1=$(now)
  prompt=$(awk -v b="$((b1 - b0))" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.0f", b / (t1 - t0) }')
  tmux_ send-keys vuq Enter
  sleep 0.3
  b0=$(size); t0=$(now); ns0=$(cpu_ns "$pid")
  sleep 3
  b1=$(size); t1=$(now); ns1=$(cpu_ns "$pid")
  trail=$(awk -v b="$((b1 - b0))" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.0f", b / (t1 - t0) }')
  cpu=$(awk -v ns="$((ns1 - ns0))" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", ns / (1e7 * (t1 - t0)) }')
  tmux_ kill-server 2>/dev/null || true
  echo "$prompt $trail $cpu"
}

# desktop: the trail's CPU in the window.
desktop() {
  "$build/quorvane" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  [ -n "$id" ] || die "no window"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.3
  xdotool key F1
  sleep 0.3
  xdotool type --delay 20 vuq
  xdotool key Return
  # Its output is a file: the line says the trail has started.
  for _ in $(seq 200); do grep -qF "What is your name? vuq" "$work/out" && break; sleep 0.05; done
  grep -qF "What is your name? vuq" "$work/out" || die "the window's game never reached the trail"
  sleep 0.3
  local cpu
  cpu=$(measure "$pid" 3)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$cpu"
}

printf '%-6s %16s %16s %18s %18s\n' round "prompt B/s (term)" "trail B/s (term)" "trail CPU % (term)" "trail CPU % (window)"
for round in $(seq "$rounds"); do
  read -r prompt trail term_cpu <<<"$(terminal)"
  window_cpu=$(desktop)
  printf '%-6s %16s %16s %18s %18s\n' "$round" "$prompt" "$trail" "$term_cpu" "$window_cpu"
done
