#!/bin/bash
# The SDL host under a virtual X display: picture, a trail of one-pixel changes, keys,
# Alt+Enter, resizing and the ways to quit; the stuck case draws through the renderer.
#   sdl_host_smoke.sh close|sigterm|stuck|release|nodisplay PATH/TO/sdl_host_smoke
set -u
# xdotool reads its text in the locale's encoding: UTF-8 whatever the caller has set.
export LC_ALL=C.UTF-8
case_name=$1
bin=$2
# Leaks are checked here too; the end-to-end cases' suppressions let through only what
# the desktop's libraries keep to the end of a run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/e2e/lsan.supp:print_suppressions=0"

# The report goes to the script's own standard output, also from inside a poll.
exec 3>&1
fail() {
  {
    echo "FAIL: $*"
    [ -n "${work:-}" ] && for f in "$work"/stdout "$work"/stderr; do echo "--- $f"; cat "$f"; done
  } >&3
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

# drive TOOL ARGS...: runs a tool that acts on the window (xdotool). A tool that fails is
# reported as that, never as a fault of the host.
drive() {
  "$@" || fail "$1 failed (status $?): $*"
}

# Polls a command every 50 ms until it succeeds or the seconds run out.
poll() {
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.05
  done
}

running() { kill -0 "$pid" 2>/dev/null; }
stopped() { ! running; }
has_line() { grep -qxF "$1" "$work/stdout"; }
shows() { "$bin" --check "$@"; }

# Waits for the program to end and checks its status.
expect_exit() {
  poll 5 stopped || fail "still running 5 s after being asked to quit"
  wait "$pid"
  local status=$?
  [ $status -eq "$1" ] || fail "exit status $status, expected $1"
  pid=
}

# Checks the screen shows a frame, polling until the host has drawn it.
expect_shown() {
  if ! poll 5 shows "$@"; then
    "$bin" --check "$@" --save "$work/screen.ppm"
    fail "screen does not show the frame ($*); see $work/screen.ppm"
  fi
  shows "$@"
}

# Starts the program (with any options given), walks it through its two frames and
# draws the trail.
start() {
  "$bin" "$@" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  poll 5 xdotool search --onlyvisible --name '^Quorvane$' || fail "no window named Quorvane"
  wid=$(xdotool search --onlyvisible --name '^Quorvane$' | head -1)
  poll 5 has_line "shown 320x200" || fail "no first frame"
  expect_shown 320 200
  drive xdotool key n
  poll 5 has_line "shown 640x480" || fail "key N did not reach the game"
  has_line "key down=1 kind=0 ext=0 scan=49 char=110 code=49" || fail "N arrived wrong"
  expect_shown 640 480
  # As in the light-trail game: a frame every 10 ms for 2 s, each one pixel more. All of
  # it must show, and drawing it must cost little: a sanity bound, not a benchmark (the
  # window's surface needs a few per cent of a core; a whole redraw for each frame on a
  # software rasterizer took more than one core). The renderer fallback is not bounded.
  local before=$(cpu_ticks) started=$(date +%s%N)
  drive xdotool key t
  poll 10 has_line "trail done" || fail "the trail did not end"
  local ticks=$(($(cpu_ticks) - before)) ms=$((($(date +%s%N) - started) / 1000000))
  expect_shown 640 480 --trail 200
  echo "trail: $ticks CPU ticks in $ms ms"
  if [ "$case_name" != stuck ] && [ $((ticks * 1000)) -gt $((ms * 50)) ]; then
    fail "the trail took $ticks CPU ticks in $ms ms"
  fi
}

beep_samples() { od -An -v -td2 -w2 "$work/beep.raw" | awk '$1 != 0' | wc -l; }
beep_played() { [ "$(beep_samples)" -ge 5000 ]; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# No window shown. A search that cannot run at all is a failed tool, not a gone window.
not_visible() {
  local found status=0
  found=$(xdotool search --onlyvisible --name '^Quorvane$' 2>&1) || status=$?
  [ $status -eq 0 ] && return 1
  [ $status -eq 1 ] && [ -z "$found" ] && return 0
  fail "xdotool search failed (status $status): $found"
}
window_size() { xdotool getwindowgeometry "$wid" | grep -q "Geometry: $1"; }

case "$case_name" in
  nodisplay)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" >"$work/stdout" 2>"$work/stderr"
    status=$?
    [ $status -eq 1 ] || fail "exit status $status, expected 1"
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "expected exactly one line on stderr"
    grep -q "no usable display" "$work/stderr" || fail "the line does not say why"
    grep -q "xvfb-run" "$work/stderr" || fail "the line does not say how to run"
    cat "$work/stderr"
    ;;
  close | sigterm | stuck | release)
    if [ -z "${SMOKE_INNER:-}" ]; then
      for tool in xvfb-run Xvfb xdotool; do
        command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
      done
      size=1280x960
      [ "$case_name" = close ] || size=1366x768
      SMOKE_INNER=1 exec bash "$(dirname "$0")/with-xvfb.sh" "$size" bash "$0" "$@"
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    case "$case_name" in
      close) start ;;
      sigterm) SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/beep.raw" start ;;
      # The renderer fallback, for windows without a surface of their own.
      stuck) start --stubborn --renderer ;;
      release) start ;;
    esac
    if [ "$case_name" = close ]; then
      # Nothing changes on screen: the host must sleep, not spin (ticks are 10 ms).
      before=$(cpu_ticks)
      sleep 0.5
      idle=$(($(cpu_ticks) - before))
      [ $idle -le 5 ] || fail "$idle CPU ticks in half a second of idling"
      # Keys as the PC reads them: what xdotool sends, and the key-down the game must get.
      while read -r how key expected; do
        drive xdotool "$how" "$key" </dev/null
        # xdotool types a character the keymap lacks by remapping a spare key for a
        # moment; on a loaded machine the window can see the key before the new map,
        # so such a character gets two more tries.
        tries=1
        [ "$how" = type ] && tries=3
        until poll 2 has_line "key down=1 $expected"; do
          tries=$((tries - 1))
          [ $tries -gt 0 ] || fail "$how $key arrived wrong"
          drive xdotool "$how" "$key" </dev/null
        done
      done <<'KEYS'
key shift+a kind=0 ext=0 scan=30 char=65 code=30
key ctrl+a kind=0 ext=0 scan=30 char=1 code=30
key alt+a kind=0 ext=0 scan=30 char=0 code=30
key F1 kind=0 ext=0 scan=59 char=0 code=59
key Up kind=0 ext=1 scan=72 char=0 code=72
key KP_Up kind=0 ext=0 scan=72 char=0 code=72
key Escape kind=0 ext=0 scan=1 char=27 code=1
key KP_Enter kind=0 ext=1 scan=28 char=13 code=28
key shift+Tab kind=0 ext=0 scan=15 char=0 code=15
key ctrl+Pause kind=2 ext=1 scan=69 char=0 code=0
key Pause kind=3 ext=1 scan=69 char=0 code=0
type é kind=0 ext=0 scan=0 char=130 code=0
KEYS
      # Alt+Enter: a 640x480 window shows the frame pixel for pixel, then full screen again.
      drive xdotool key alt+Return
      poll 5 window_size 640x480 || fail "Alt+Enter did not leave full screen"
      expect_shown 640 480 --window "$wid" --trail 200
      # Resized by hand: the picture follows the window, with bars at the sides.
      drive xdotool windowmove "$wid" 0 0
      drive xdotool windowsize "$wid" 1100 800
      poll 5 window_size 1100x800 || fail "the window was not resized"
      expect_shown 640 480 --window "$wid" --trail 200
      drive xdotool key alt+Return
      poll 5 window_size 1280x960 || fail "Alt+Enter did not go back to full screen"
      expect_shown 640 480 --trail 200
      grep -q "ext=0 scan=28" "$work/stdout" && fail "Alt+Enter reached the game"
      "$bin" --close "$wid" || fail "could not send the close request"
    elif [ "$case_name" = release ]; then
      # The frame presented just before ReleaseDisplay, without the trail, reached the
      # window before it went.
      "$bin" --last "$wid" 640 480 >"$work/last" &
      watcher=$!
      poll 5 grep -qx watching "$work/last" || fail "the watcher did not start: $(cat "$work/last")"
      xdotool key g || fail "xdotool could not press G"
      poll 5 has_line released || fail "G did not reach the game"
      wait "$watcher" || fail "the window's last picture: $(cat "$work/last")"
      cat "$work/last"
      kill -TERM "$pid"
    elif [ "$case_name" = sigterm ]; then
      # The beep: 120 ms of 800 Hz square wave at 48 kHz is 5760 samples away from zero.
      poll 5 beep_played || fail "no beep"
      samples=$(beep_samples)
      [ "$samples" -le 6500 ] || fail "beep of $samples samples"
      # H makes the game give the display back: the window goes.
      drive xdotool key h
      poll 5 not_visible || fail "the window stayed after ReleaseDisplay"
      kill -TERM "$pid"
    else
      # A game that never ends by itself still lets the process end cleanly.
      kill -TERM "$pid"
      expect_exit 0
      has_line quit && fail "the stubborn game ended after all"
      echo "ok: $case_name"
      exit 0
    fi
    expect_exit 0
    has_line quit || fail "the game was not told to quit"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
