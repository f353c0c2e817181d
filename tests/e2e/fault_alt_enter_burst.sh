# Alt+Enter pressed 300 times in a row at the name prompt: the toggles that come faster
# than the window system carries them out collapse into the last state asked for, so
# the picture soon settles, and none of them reaches the game as Enter. It settles on
# full screen (an even count) or, where the window system let a press go elsewhere
# while the window changed, on the window; either shows the picture as before. A
# second burst followed at once by SIGTERM still ends the game at once, with status 0.
source "$(dirname "$0")/lib.sh"
burst() {
  local keys=()
  for _ in $(seq 300); do keys+=(alt+Return); done
  xdotool key --delay 1 "${keys[@]}" || fail "xdotool could not send the burst"
}

start_game
wait_window
wait_output "Made by the Quorvane team" 10
xdotool key Shift_L  # ends the title pause and types nothing
wait_name_prompt
xdotool type --delay 20 "Ann"
sleep 0.5
shot full
# The picture in a window, for comparison.
xdotool key alt+Return || fail "xdotool could not press Alt+Enter"
sleep 1
shot windowed
same full windowed && fail "Alt+Enter did not leave full screen"
xdotool key alt+Return || fail "xdotool could not press Alt+Enter"
settle_on 5 full || fail "Alt+Enter did not go back to full screen"
burst
if ! settle_on 5 full windowed; then
  cp "$WORK/after.png" "$WORK/shot.png"
  fail "5 s after the burst the picture is neither full screen nor the window as before"
fi
grep -q "Press any key" "$WORK/out" && fail "an Alt+Enter reached the game as Enter"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during the burst"
burst
kill -TERM "$GAME_PID"
wait_exit 3
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -q "^quorvane:" "$WORK/err" && fail "the game complained on standard error"
echo "ok: 300 Alt+Enter settle on the picture as it was; SIGTERM after 300 more ends at once"
