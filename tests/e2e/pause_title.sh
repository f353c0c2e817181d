# The pause seen in the window's title: Ctrl+Num Lock at the name prompt names the pause
# and how to go on in the title, read from the X server; the key that goes on gives the
# title back, and is swallowed.
source "$(dirname "$0")/lib.sh"

# title_is TEXT: the game's window is named TEXT now.
title_is() {
  local name
  name=$(xdotool getwindowname "$WINDOW") || fail "xdotool getwindowname failed"
  [ "$name" = "$1" ]
}

to_name_prompt
title_is "Quorvane" || fail "the title was not Quorvane before the pause"
drive xdotool key ctrl+Num_Lock
wait_until 10 "the paused title" title_is "Quorvane (paused: press a key to go on)"
drive xdotool key x
wait_until 10 "the title given back" title_is "Quorvane"
drive xdotool type --delay 40 "ab"
drive xdotool key Return
wait_output "What is your name? ab" 10
kill -TERM "$GAME_PID"
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
echo "ok: paused, the title said so and how to go on; the key that went on gave it back"
