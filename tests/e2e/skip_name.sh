# The skip name typed in mixed case at the name prompt goes straight to the bonus game,
# which runs into the right bound by itself and ends the program with status 0.
source "$(dirname "$0")/lib.sh"
start_game
wait_window
drive xdotool type --delay 40 "vUq"
drive xdotool key Return
wait_exit 30
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qx "What is your name? vUq" "$WORK/out" || fail "the name entry is not on standard output"
grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
grep -q "Bypass security" "$WORK/out" && fail "the levels were played"
echo "ok: skip name, status 0"
