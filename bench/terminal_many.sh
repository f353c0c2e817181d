#!/usr/bin/env bash
# Many players on one machine: N games (50 by default) in the bonus game at once, each in
# its own terminal (a tmux session of 100x32 of one tmux server), measured together over
# 2 s of the trail: each game's CPU (a share of one core, from /proc/PID/task/*/schedstat)
# and memory (VmRSS, and the private part: RssAnon), the least, the median and the most,
# and the tmux server's CPU beside them.
# Usage: bench/terminal_many.sh [BUILD_DIR] [games]
set -euo pipefail
export LC_ALL=C.UTF-8  # tmux keeps the braille only in a UTF-8 locale
build=$(realpath "${1:-build}")
games=${2:-50}
work=$(mktemp -d)
socket="quorvane-many-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
die() { echo "terminal_many.sh: $*" >&2; exit 1; }
cpu_ns() { awk '{ ns += $1 } END { printf "%d\n", ns }' /proc/"$1"/task/*/schedstat 2>/dev/null; }
kb() { awk -v f="$2:" '$1 == f { print $2 }' /proc/"$1"/status; }

for i in $(seq "$games"); do
  command="echo \$\$ >$work/shell.$i; exec env -u DISPLAY COLORTERM=truecolor TERM=tmux-256color $build/quorvane --terminal"
  tmux_ new-session -d -s "g$i" -x 100 -y 32 "$command"
done
# Each past its title to the name prompt.
for i in $(seq "$games"); do
  for _ in $(seq 400); do
    tmux_ capture-pane -p -t "g$i" | grep -qF "RP Rating" && break
    sleep 0.05
  done
  tmux_ send-keys -t "g$i" F1
done
for i in $(seq "$games"); do
  for _ in $(seq 400); do
    tmux_ capture-pane -p -t "g$i" | grep -qF "What is your name?" && break
    sleep 0.05
  done
done
pids=()
for i in $(seq "$games"); do pids+=("$(cat "$work/shell.$i")"); done
server=$(tmux_ display-message -p '#{pid}')
# All into the trail at once: the trail runs 4.4 s to the right bound.
for i in $(seq "$games"); do tmux_ send-keys -t "g$i" vuq Enter; done
sleep 0.3
declare -A ns0
for p in "${pids[@]}"; do ns0[$p]=$(cpu_ns "$p"); done
server0=$(cpu_ns "$server")
t0=$(date +%s.%N)
sleep 2
t1=$(date +%s.%N)
for p in "${pids[@]}"; do
  ns1=$(cpu_ns "$p")
  [ -n "$ns1" ] || die "game $p ended during the measure"
  awk -v ns="$((ns1 - ns0[$p]))" -v t0="$t0" -v t1="$t1" -v rss="$(kb "$p" VmRSS)" \
    -v anon="$(kb "$p" RssAnon)" 'BEGIN { printf "%.3f %d %d\n", ns / (1e7 * (t1 - t0)), rss, anon }'
done >"$work/figures"
server1=$(cpu_ns "$server")
# Every game was in the trail: each pane shows braille.
in_trail=0
for i in $(seq "$games"); do
  tmux_ capture-pane -p -t "g$i" | grep -q '⠤' && in_trail=$((in_trail + 1))
done
summary() {  # COLUMN NAME UNIT
  sort -n -k"$1" "$work/figures" | awk -v c="$1" -v name="$2" -v unit="$3" '
    { v[NR] = $c; sum += $c }
    END { printf "%-22s least %8.2f  median %8.2f  most %8.2f  all %9.2f %s\n",
                 name, v[1], v[int((NR + 1) / 2)], v[NR], sum, unit }'
}
echo "$games games in the trail at once ($in_trail panes showed it), over 2 s, on $(nproc) cores:"
summary 1 "CPU per game" "% of a core"
summary 2 "memory per game (RSS)" "KB"
summary 3 "private memory (anon)" "KB"
awk -v ns="$((server1 - server0))" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "%-22s %.2f %% of a core\n", "the tmux server", ns / (1e7 * (t1 - t0)) }'
