# Letters typed as fast as xdotool can into the name entry (FLOOD_KEYS of them: 300, all
# of which the key buffer holds, or 10,000, far past it), then Return. The program keeps
# running, the entry keeps the first 255 letters in order and refuses the rest, the name
# echoed on standard output is exactly those 255, and the game still reacts: the break
# key ends it with status 0.
source "$(dirname "$0")/lib.sh"
count=${FLOOD_KEYS:?how many letters}
letters=$(printf 'abcdefghij%.0s' $(seq $((count / 10))))
start_game
wait_window
wait_output "Made by the Quorvane team" 10
drive xdotool key Shift_L  # ends the title pause and types nothing
wait_name_prompt
drive xdotool type --delay 0 "$letters"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during the flood"
drive xdotool key Return
wait_output "Press any key to continue" 10
name=$(entry_of "What is your name")
[ "${#name}" -eq 255 ] || fail "the entry holds ${#name} characters, not 255"
[ "$name" = "${letters:0:255}" ] || fail "the entry is not the first 255 letters typed"
break_and_expect_break
echo "ok: $count letters, entry of 255, break, status 0"
