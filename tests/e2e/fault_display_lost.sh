# The display going away under the game: the X server ends (LOST=server), another
# client kills the window's connection (LOST=windowkill, as xkill does) or destroys the
# window (LOST=destroy), at the name
# prompt, at the briefing's key wait, in the 2-second pause after it, while the trail
# runs, or with the trail held by the pause key (FAULT_AT=prompt|keywait|pause|trail|
# paused). Each of ROUNDS runs (default 10), on a display of its own, ends the same way:
# one line on standard error naming the cause, status 1, no crash; a name being typed
# stays in the redirected output with its prompt, as when the player quits.
source "$(dirname "$0")/lib.sh"
lost=${LOST:?server, windowkill or destroy}
at=${FAULT_AT:?prompt, keywait, pause, trail or paused}
rounds=${ROUNDS:-10}

if [ -z "${DISPLAY_LOST_ROUND:-}" ]; then
  for round in $(seq "$rounds"); do
    DISPLAY_LOST_ROUND=$round bash "$(dirname "$0")/../with-xvfb.sh" 1280x960 bash "$0" ||
      fail "round $round of $rounds"
  done
  echo "ok: display lost ($lost) at $at, $rounds rounds, one line and status 1 each"
  exit 0
fi

start_game
wait_window
wait_output "Made by the Quorvane team" 10
case "$at" in
  prompt)
    xdotool key Shift_L  # ends the title pause and types nothing
    sleep 0.3
    xdotool type --delay 20 "Ann"
    # The last "n" echoed in column 22 of the prompt's row (the picture at twice its size
    # from the top left): every key reached the game before its display goes.
    name_echoed() { colour_count "#FFFFFF" 16x32+336+0; [ "$COUNT" -ge 20 ]; }
    wait_until 10 "the typed name's echo" name_echoed
    ;;
  keywait | pause)
    xdotool type --delay 20 "Ann"
    xdotool key Return
    wait_output "Press any key to continue" 10
    if [ "$at" = pause ]; then
      xdotool key space
      sleep 0.3
    fi
    ;;
  trail | paused)
    xdotool type --delay 20 "vuq"
    xdotool key Return
    wait_output "What is your name? vuq" 10
    sleep 0.5
    [ "$at" = paused ] && { xdotool key Pause; sleep 0.3; }
    ;;
  *) fail "unknown moment $at" ;;
esac
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before the display went away"
case "$lost" in
  server) kill -KILL "$XVFB_PID" ;;
  windowkill) xdotool windowkill "$WINDOW" || fail "xdotool windowkill failed" ;;
  destroy) destroy_window "$WINDOW" ;;
  *) fail "unknown way to lose the display $lost" ;;
esac
wait_exit 10
[ "$STATUS" -eq 1 ] || fail "round $DISPLAY_LOST_ROUND: status $STATUS, expected 1"
[ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "round $DISPLAY_LOST_ROUND: not one line on standard error"
grep -q "^quorvane: the display went away (" "$WORK/err" || fail "the line does not name the cause"
if [ "$lost" = destroy ]; then
  grep -qF "(another client destroyed the window)" "$WORK/err" || fail "the line does not say the window was destroyed"
fi
if [ "$at" = prompt ]; then
  grep -qx "What is your name? Ann" "$WORK/out" || fail "the prompt and the typed name are not in the output"
fi
[ "$at" = trail ] && grep -qx "Game Over!!!" "$WORK/out" && fail "the trail had already ended"
echo "round $DISPLAY_LOST_ROUND: $(cat "$WORK/err")"
