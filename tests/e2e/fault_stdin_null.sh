# Standard input from /dev/null counts as the console: the name entry and the briefing's
# key wait read the window's keyboard (the end of /dev/null does not end the key wait),
# the levels begin, and the break key ends the program with status 0.
source "$(dirname "$0")/lib.sh"
start_game_io /dev/null
wait_window
drive xdotool type --delay 20 "Ann"
drive xdotool key Return
wait_output "What is your name? Ann" 10
wait_output "Press any key to continue" 5
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "the key wait ended without a key"
drive xdotool key space
wait_output "Bypass security 1" 10
break_and_expect_break
grep -q "Input past end of file" "$WORK/out" && fail "/dev/null was read as redirected input"
echo "ok: standard input /dev/null is the console, status 0"
