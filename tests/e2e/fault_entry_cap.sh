# 300 letters typed as fast as xdotool can into the name entry, then Return: the buffer
# holds them all, the entry keeps the first 255 in order and refuses the rest, and the
# name echoed on standard output is exactly those 255.
source "$(dirname "$0")/lib.sh"
letters=$(printf 'abcdefghij%.0s' $(seq 30))
start_game
wait_window_shown
wait_output "Made by the Quorvane team" 10
xdotool key Shift_L  # ends the title pause and types nothing
sleep 0.3
xdotool type --delay 0 "$letters"
xdotool key Return
wait_output "Press any key to continue" 10
name=$(entry_of "What is your name")
[ "${#name}" -eq 255 ] || fail "the entry holds ${#name} characters, not 255"
[ "$name" = "${letters:0:255}" ] || fail "the entry is not the first 255 letters typed"
xdotool key ctrl+Pause
wait_exit 3
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
echo "ok: 300 letters, entry of 255, status 0"
