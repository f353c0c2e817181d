#!/bin/bash
# The SDL host under a virtual X display: picture, keys, Alt+Enter and the ways to quit.
#   sdl_host_smoke.sh close|sigterm|nodisplay PATH/TO/sdl_host_smoke
set -u
case_name=$1
bin=$2

fail() {
  echo "FAIL: $*"
  [ -n "${work:-}" ] && for f in "$work"/stdout "$work"/stderr; do echo "--- $f"; cat "$f"; done
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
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

start() {
  work=$(mktemp -d)
  "$bin" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  poll 5 xdotool search --onlyvisible --name '^Quorvane$' || fail "no window named Quorvane"
  wid=$(xdotool search --onlyvisible --name '^Quorvane$' | head -1)
  poll 5 has_line "shown 320x200" || fail "no first frame"
  expect_shown 320 200
  xdotool key n
  poll 5 has_line "shown 640x480" || fail "key N did not reach the game"
  has_line "key down=1 kind=0 ext=0 scan=49 char=110 code=49" || fail "N arrived wrong"
  expect_shown 640 480
}

window_size() { xdotool getwindowgeometry "$wid" | grep -q "Geometry: $1"; }

case "$case_name" in
  nodisplay)
    work=$(mktemp -d)
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" >"$work/stdout" 2>"$work/stderr"
    status=$?
    [ $status -eq 1 ] || fail "exit status $status, expected 1"
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "expected exactly one line on stderr"
    grep -q "no usable display" "$work/stderr" || fail "the line does not say why"
    grep -q "xvfb-run" "$work/stderr" || fail "the line does not say how to run"
    cat "$work/stderr"
    ;;
  close | sigterm)
    if [ -z "${SMOKE_INNER:-}" ]; then
      for tool in xvfb-run Xvfb xdotool; do
        command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
      done
      size=1280x960
      [ "$case_name" = sigterm ] && size=1366x768
      SMOKE_INNER=1 exec xvfb-run -a -s "-screen 0 ${size}x24" bash "$0" "$@"
    fi
    start
    if [ "$case_name" = close ]; then
      # Alt+Enter: a 640x480 window shows the frame pixel for pixel, then full screen again.
      xdotool key alt+Return
      poll 5 window_size 640x480 || fail "Alt+Enter did not leave full screen"
      expect_shown 640 480 --window "$wid"
      xdotool key alt+Return
      poll 5 window_size 1280x960 || fail "Alt+Enter did not go back to full screen"
      expect_shown 640 480
      grep -q "code=28" "$work/stdout" && fail "Alt+Enter reached the game"
      "$bin" --close "$wid" || fail "could not send the close request"
    else
      kill -TERM "$pid"
    fi
    expect_exit 0
    has_line quit || fail "the game was not told to quit"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
