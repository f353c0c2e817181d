# 10,000 letters typed as fast as xdotool can into the name entry, then Return. The
# first 255 always fit the key buffer and fill the entry; the rest are refused (or
# dropped with a beep if the buffer were full). The program keeps running, the name is
# exactly those 255 letters, and it still reacts: the break key ends it with status 0.
source "$(dirname "$0")/lib.sh"
flood=$(printf 'abcdefghij%.0s' $(seq 1000))
start_game
wait_window_shown
wait_output "Made by the Quorvane team" 10
xdotool key Shift_L  # ends the title pause and types nothing
sleep 0.3
xdotool type --delay 0 "$flood"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during the flood"
xdotool key Return
wait_output "Press any key to continue" 10
name=$(entry_of "What is your name")
[ "${#name}" -le 255 ] || fail "the entry holds ${#name} characters"
[ "$name" = "${flood:0:255}" ] || fail "the entry is not the first 255 letters typed"
xdotool key ctrl+Pause
wait_exit 3
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qF "*Break*" "$WORK/out" || fail "no *Break* on standard output"
grep -q "^quorvane:" "$WORK/err" && fail "the game complained on standard error"
echo "ok: 10,000-key flood, entry of 255, break, status 0"
