# A closed standard input counts as the console: the skip name typed in the window
# reaches the trail, which runs into the right bound and ends the program with status 0.
source "$(dirname "$0")/lib.sh"
start_game_io closed
wait_window
drive xdotool type --delay 20 "vuq"
drive xdotool key Return
wait_output "What is your name? vuq" 10
wait_exit 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
grep -q "Input past end of file" "$WORK/out" && fail "the closed input was read as redirected input"
echo "ok: closed standard input is the console, status 0"
