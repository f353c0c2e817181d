# A click on the window is the key the game waits for: at the name prompt it types
# nothing; at "Press any key to continue" it goes on; paused, it goes on.
source "$(dirname "$0")/lib.sh"

title_is() {
  local name
  name=$(xdotool getwindowname "$WINDOW") || fail "xdotool getwindowname failed"
  [ "$name" = "$1" ]
}
click() { drive xdotool mousemove --window "$WINDOW" 200 200 click 1; }

to_name_prompt
click
drive xdotool type --delay 40 "ab"
drive xdotool key Return
wait_output "What is your name? ab" 10
wait_output "Press any key to continue" 10
click
wait_output ", ?" 10
drive xdotool key ctrl+Num_Lock
wait_until 10 "the paused title" title_is "Quorvane (paused: press a key to go on)"
click
wait_until 10 "the pause's end" title_is "Quorvane"
kill -TERM "$GAME_PID"
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
echo "ok: a click typed nothing at the prompt, ended the key wait and the pause"
