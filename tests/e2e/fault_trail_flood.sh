# 10,000 letters typed as fast as xdotool can while the trail runs: nothing reads them,
# so the key buffer fills and the rest are dropped with a beep. The trail goes on to its
# crash and the program ends by itself with status 0.
source "$(dirname "$0")/lib.sh"
flood=$(printf 'abcdefghij%.0s' $(seq 1000))
start_game
wait_window
drive xdotool type --delay 20 "vuq"
drive xdotool key Return
wait_output "What is your name? vuq" 10
drive xdotool type --delay 0 "$flood"
wait_exit 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
grep -q "^quorvane:" "$WORK/err" && fail "the game complained on standard error"
echo "ok: 10,000-key flood in the trail, Game Over!!!, status 0"
