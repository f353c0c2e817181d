#!/usr/bin/env bash
# Measures the CPU use of the real game (build/quorvane) under Xvfb while it waits (the
# title's pause, the name prompt, the briefing's key wait) and while the light trail
# runs, as a share of one core. The figures come from the kernel's run time of each of
# the game's threads (/proc/PID/task/*/schedstat, in nanoseconds); the trail's is also
# split into the window's thread, the software renderer's threads (Mesa's llvmpipe,
# which would draw for the window's 3D fallback where there is no graphics card; the
# game draws into the window's own surface where it has one, and then this is 0) and
# the rest, the game thread among them.
# Usage: bench/cpu_use.sh [build/quorvane] [seconds per waiting figure]
set -euo pipefail
game=$(realpath "${1:-build/quorvane}")
seconds=${2:-10}
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$(dirname "$0")/../tests/with-xvfb.sh" 1280x960 bash "$0" "$game" "$seconds"
fi
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

die() {
  echo "cpu_use.sh: $*" >&2
  exit 1
}

# sample PID: one line per thread: its id, its name and its run time so far in ns.
sample() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm" 2>/dev/null || echo gone)" \
      "$(cut -d ' ' -f 1 "$task/schedstat" 2>/dev/null || echo 0)"
  done
}

# measure PID SECONDS: the shares of one core over that time, as "total main renderer
# rest" in per cent; a thread born in between counts from zero.
measure() {
  local w0 w1
  sample "$1" >"$work/s0"
  w0=$(date +%s.%N)
  sleep "$2"
  sample "$1" >"$work/s1"
  w1=$(date +%s.%N)
  awk -v pid="$1" -v w0="$w0" -v w1="$w1" '
    NR == FNR { before[$1] = $3; next }
    {
      used = $3 - ($1 in before ? before[$1] : 0)
      if ($1 == pid) main += used
      else if ($2 ~ /^llvmpipe/) renderer += used
      else rest += used
    }
    END {
      s = 1e7 * (w1 - w0)  # ns in one per cent of a core
      printf "%.2f %.2f %.2f %.2f\n", (main + renderer + rest) / s, main / s, renderer / s, rest / s
    }' "$work/s0" "$work/s1"
}

start() {
  "$game" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || die "the game ended before its window came"
    sleep 0.05
  done
  [ -n "$id" ] || die "no window named Quorvane"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
}

wait_output() {
  for _ in $(seq 200); do
    grep -qF -- "$1" "$work/out" && return 0
    sleep 0.05
  done
  die "no \"$1\" on the game's output"
}

alive() { kill -0 "$pid" 2>/dev/null || die "the game ended during the $1 figure"; }

stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

start
wait_output "Made by the Quorvane team"
read -r pause _ <<<"$(measure "$pid" 3)"  # inside the title's 5-second pause
alive "title pause"
xdotool key Shift_L # ends the pause and types nothing; the name prompt waits
sleep 0.5
read -r prompt _ <<<"$(measure "$pid" "$seconds")"
alive "name prompt"
xdotool type --delay 20 Ann
xdotool key Return
wait_output "Press any key to continue"
sleep 0.5
read -r keywait _ <<<"$(measure "$pid" "$seconds")"
alive "key wait"
grep -q "Bypass security" "$work/out" && die "the key wait ended by itself"
stop

start
xdotool type --delay 20 vuq
xdotool key Return
wait_output "What is your name? vuq"
sleep 0.3
read -r trail main renderer rest <<<"$(measure "$pid" 3)"
alive "trail"  # the trail runs into the right bound about 4.4 s after it starts
stop

echo "CPU use of the real game under Xvfb, share of one core:"
echo "| What | Target | Measured |"
echo "|---|---|---|"
echo "| CPU, title pause (3 s) | under 2% | $pause% |"
echo "| CPU, name prompt (${seconds} s) | under 2% | $prompt% |"
echo "| CPU, briefing key wait (${seconds} s) | under 2% | $keywait% |"
echo "| CPU, light trail running (3 s), whole process | under 5% | $trail% |"
echo "| CPU, light trail: window thread / software renderer / game and rest | | $main% / $renderer% / $rest% |"
