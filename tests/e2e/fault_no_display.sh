# The real program without a usable display: with neither DISPLAY nor WAYLAND_DISPLAY,
# and with DISPLAY naming a display that is not there. Each run leaves exactly one line
# on standard error, naming the program as it was started, nothing on standard output,
# and status 1, at once.
source "$(dirname "$0")/lib.sh"
check_no_display() {
  local what=$1
  shift
  (exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" "$GAME" >"$WORK/out" 2>"$WORK/err" </dev/null) &
  GAME_PID=$!
  wait_exit 10
  [ "$STATUS" -eq 1 ] || fail "$what: status $STATUS, expected 1"
  [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "$what: not exactly one line on standard error"
  grep -q "^quorvane: no usable display" "$WORK/err" || fail "$what: the line does not say why"
  grep -qF "xvfb-run $GAME" "$WORK/err" || fail "$what: the line does not name the program"
  [ -s "$WORK/out" ] && fail "$what: something on standard output"
  echo "$what: $(cat "$WORK/err")"
}
check_no_display "no DISPLAY" -u DISPLAY
# A display number no server listens on: past the highest socket there is, and past the
# numbers tests/with-xvfb.sh gives the other cases (up to 31019), which may start one now.
last=$(ls /tmp/.X11-unix 2>/dev/null | sed -n 's/^X\([0-9]*\)$/\1/p' | sort -n | tail -n 1)
[ "${last:-0}" -ge 31100 ] || last=31100
check_no_display "DISPLAY with no server" DISPLAY=":$((last + 100))"
echo "ok: no usable display, one line naming the program, status 1"
