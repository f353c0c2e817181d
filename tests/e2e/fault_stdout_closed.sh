# A closed standard output counts as the console: nothing is written, the skip name
# typed in the window reaches the trail, and the program ends by itself with status 0.
source "$(dirname "$0")/lib.sh"
start_game_io /dev/null closed
wait_window_shown
xdotool type --delay 20 "vuq"
xdotool key Return
wait_exit 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -q "^quorvane:" "$WORK/err" && fail "the game complained on standard error"
echo "ok: closed standard output, status 0"
