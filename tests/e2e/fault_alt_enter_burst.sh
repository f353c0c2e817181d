# Alt+Enter pressed 300 times in a row at the name prompt: the toggles that come faster
# than the window system carries them out collapse into the last state asked for (an
# even count: full screen), so the picture is soon what it was before the burst. A
# second burst followed at once by SIGTERM still ends the game at once, with status 0.
source "$(dirname "$0")/lib.sh"
burst() {
  local keys=()
  for _ in $(seq 300); do keys+=(alt+Return); done
  xdotool key --delay 1 "${keys[@]}" || fail "xdotool could not send the burst"
}
same_picture() {
  import -window root "$WORK/after.png" || fail "import could not take a screenshot"
  [ "$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1)" = 0 ]
}

start_game
wait_window
wait_output "Made by the Quorvane team" 10
xdotool key Shift_L  # ends the title pause and types nothing
sleep 0.3
xdotool type --delay 20 "Ann"
sleep 0.5
import -window root "$WORK/before.png" || fail "import could not take a screenshot"
burst
settled=""
for _ in $(seq 20); do
  if same_picture; then
    settled=yes
    break
  fi
  sleep 0.25
done
if [ -z "$settled" ]; then
  cp "$WORK/after.png" "$WORK/shot.png"
  fail "5 s after the burst the picture is not the one before it"
fi
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during the burst"
burst
kill -TERM "$GAME_PID"
wait_exit 3
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -q "^quorvane:" "$WORK/err" && fail "the game complained on standard error"
echo "ok: 300 Alt+Enter settle on the picture as it was; SIGTERM after 300 more ends at once"
