#!/usr/bin/env bash
# Measures the CPU use of the real game under Xvfb while it waits (the title's pause,
# the name prompt, the briefing's key wait) and while the light trail runs, as a share
# of one core, side by side in one run with the reference (bench/sdl_reference.cpp: a
# minimal SDL2 program that lights one pixel's box 100 times a second). The trail is
# measured on both drawing paths: the window's own surface (build/quorvane) and the
# 3D-renderer fallback (build/bench/game_renderer), each beside the reference drawing
# the same way, in alternating rounds so that both see the same machine load. The
# figures come from the kernel's run time of each thread (/proc/PID/task/*/schedstat);
# the wake-ups are the context switches of all threads (a thread that sleeps until
# something happens switches once per wake-up). On the 3D renderer path under Xvfb the
# figure is mostly Mesa's software rasterizer, whose worker threads (one per core) draw
# each frame presented: both programs present about one frame a refresh (the
# reference's 100 boxes a second wait for the renderer's synchronised present), so the
# frames a second are printed beside it. It moves with the machine's load, the
# reference's more than the game's: compare only figures of the same run.
# Usage: bench/cpu_use.sh [BUILD_DIR] [seconds per waiting figure] [rounds]
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-10}
rounds=${3:-3}
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$(dirname "$0")/../tests/with-xvfb.sh" 1280x960 bash "$0" "$build" "$seconds" "$rounds"
fi
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

die() {
  echo "cpu_use.sh: $*" >&2
  exit 1
}

# sample PID: the run time of all its threads so far in ns, and their context switches.
sample() {
  awk '
    FILENAME ~ /schedstat$/ { ns += $1; next }
    /^(non)?voluntary_ctxt_switches:/ { switches += $2 }
    END { printf "%d %d\n", ns, switches }' /proc/"$1"/task/*/schedstat /proc/"$1"/task/*/status \
    2>/dev/null
}

# measure PID SECONDS: "per-cent-of-a-core wake-ups-per-second frames-per-second" over
# that time; the frames are the median of the half-second counts in it, "-" where the
# drawing is not gallium's (the window surface).
measure() {
  local ns0 sw0 ns1 sw1 w0 w1 skip
  skip=$(wc -l <"$work/hud/fps" 2>/dev/null || echo 0)
  read -r ns0 sw0 <<<"$(sample "$1")"
  w0=$(date +%s.%N)
  sleep "$2"
  read -r ns1 sw1 <<<"$(sample "$1")"
  w1=$(date +%s.%N)
  local fps=-
  if [ -s "$work/hud/fps" ]; then
    fps=$(tail -n +"$((skip + 2))" "$work/hud/fps" | sort -g |
      awk '{ v[NR] = $1 } END { if (NR) printf "%.0f", v[int((NR + 1) / 2)]; else print "-" }')
  fi
  awk -v ns="$((ns1 - ns0))" -v sw="$((sw1 - sw0))" -v w0="$w0" -v w1="$w1" -v fps="$fps" \
    'BEGIN { printf "%.2f %.1f %s\n", ns / (1e7 * (w1 - w0)), sw / (w1 - w0), fps }'
}

# start PROGRAM [ARGS] NAME: starts it and waits for its window, named NAME, to show.
# Under Mesa's gallium drivers (the software rasterizer here) its frames presented a
# second go to $work/hud/fps, every half second.
start() {
  local name=${*: -1}
  rm -rf "$work/hud"
  mkdir -p "$work/hud"
  GALLIUM_HUD=fps GALLIUM_HUD_DUMP_DIR="$work/hud" GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_PERIOD=0.5 \
    "${@:1:$#-1}" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || die "$1 ended before its window came"
    sleep 0.05
  done
  [ -n "$id" ] || die "no window named $name"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
}

wait_output() {
  for _ in $(seq 200); do
    grep -qF -- "$1" "$work/out" && return 0
    sleep 0.05
  done
  die "no \"$1\" on the game's output: $(cat "$work/out" "$work/err")"
}

alive() { kill -0 "$pid" 2>/dev/null || die "the program ended during the $1 figure"; }

stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# trail GAME: the game's CPU over 3 s of the trail (it reaches the right bound 4 s in).
trail() {
  start "$1" Quorvane
  wait_output "Made by the Quorvane team"
  xdotool type --delay 20 vuq
  xdotool key Return
  wait_output "What is your name? vuq"
  sleep 0.3
  local figure
  figure=$(measure "$pid" 3)
  alive "trail"
  stop
  echo "$figure"
}

# reference [--renderer]: the reference's CPU over 3 s.
reference() {
  start "$build/bench/sdl_reference" "$@" "Quorvane reference"
  sleep 0.3
  local figure
  figure=$(measure "$pid" 3)
  alive "reference"
  stop
  echo "$figure"
}

# The waiting figures.
start "$build/quorvane" Quorvane
wait_output "Made by the Quorvane team"
read -r pause pause_wakes _ <<<"$(measure "$pid" 3)"  # inside the title's 5-second pause
alive "title pause"
xdotool key Shift_L # ends the pause and types nothing; the name prompt waits
sleep 0.5
read -r prompt prompt_wakes _ <<<"$(measure "$pid" "$seconds")"
alive "name prompt"
xdotool type --delay 20 Ann
xdotool key Return
wait_output "Press any key to continue"
sleep 0.5
read -r keywait keywait_wakes _ <<<"$(measure "$pid" "$seconds")"
alive "key wait"
grep -q "Bypass security" "$work/out" && die "the key wait ended by itself"
stop

# The trail beside the reference, both paths, in alternating rounds.
for _ in $(seq "$rounds"); do
  reference >>"$work/ref_surface"
  trail "$build/quorvane" >>"$work/game_surface"
  reference --renderer >>"$work/ref_renderer"
  trail "$build/bench/game_renderer" >>"$work/game_renderer"
done

# median FILE COLUMN
median() { cut -d ' ' -f "$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range() { cut -d ' ' -f 1 "$1" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " to " hi }'; }
ratio() { awk -v a="$(median "$1" 1)" -v b="$(median "$2" 1)" 'BEGIN { printf "%.2f", a / b }'; }

echo "CPU use under Xvfb, share of one core ($rounds rounds of 3 s for the trail):"
echo "| What | Target | Measured |"
echo "|---|---|---|"
echo "| CPU, title pause (3 s) | under 2% | $pause%, $pause_wakes wake-ups/s |"
echo "| CPU, name prompt (${seconds} s) | 0 wake-ups/s | $prompt%, $prompt_wakes wake-ups/s |"
echo "| CPU, briefing key wait (${seconds} s) | 0 wake-ups/s | $keywait%, $keywait_wakes wake-ups/s |"
echo "| CPU, light trail, window surface: game / reference (median) | within 1.5x | $(median "$work/game_surface" 1)% / $(median "$work/ref_surface" 1)% = $(ratio "$work/game_surface" "$work/ref_surface")x |"
echo "| CPU, light trail, window surface: ranges, game / reference | | $(range "$work/game_surface")% / $(range "$work/ref_surface")% |"
echo "| Wake-ups in the trail, window surface: game / reference (median) | about the reference's | $(median "$work/game_surface" 2) / $(median "$work/ref_surface" 2) per s |"
echo "| CPU, light trail, 3D renderer: game / reference (median) | within 1.1x | $(median "$work/game_renderer" 1)% / $(median "$work/ref_renderer" 1)% = $(ratio "$work/game_renderer" "$work/ref_renderer")x |"
echo "| CPU, light trail, 3D renderer: ranges, game / reference | | $(range "$work/game_renderer")% / $(range "$work/ref_renderer")% |"
echo "| Frames presented a second, 3D renderer: game / reference (median) | | $(median "$work/game_renderer" 3) / $(median "$work/ref_renderer" 3) |"
