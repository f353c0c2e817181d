# The whole quiz through the real window: a player reads each sequence from the game's
# redirected standard output, types the fourth term, and reaches the unlock screen; the
# bonus game then runs into the right bound and the program ends with status 0.
source "$(dirname "$0")/lib.sh"
start_game
wait_window
drive xdotool type --delay 40 "Ann"
drive xdotool key Return
wait_output "Press any key to continue" 10
drive xdotool key space
player=0
python3 "$(dirname "$0")/quiz_player.py" "$WORK/out" || player=$?
[ "$player" -eq 3 ] && fail "the game did not let the player finish the quiz"
[ "$player" -eq 0 ] || fail "the quiz player failed as a tool (status $player)"
wait_output "YOU UNLOCKED THE BONUS GAME!!!" 15
wait_output "VUQ" 5
wait_exit 30
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
[ "$(grep -c "Password Accepted!" "$WORK/out")" -eq 8 ] || fail "not eight accepted answers"
grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
echo "ok: quiz played to the unlock screen, status 0"
