# Ctrl+Num Lock through the real window: it is the pause key (the key after it ends the
# pause and is swallowed), and Num Lock is as it was before it, off and on, read from
# the X server's keyboard state.
source "$(dirname "$0")/lib.sh"

# pause_and_type KEYS LINE STATE: the pause key, then KEYS (the first ends the pause and is
# swallowed) and Enter; the entry's line reads LINE and Num Lock is still STATE.
pause_and_type() {
  drive xdotool key ctrl+Num_Lock
  drive xdotool type --delay 40 "$1"
  drive xdotool key Return
  wait_output "$2" 10
  [ "$(num_lock)" = "$3" ] || fail "Ctrl+Num Lock did not leave Num Lock $3"
}

start_game
wait_window
[ "$(num_lock)" = off ] || fail "Num Lock was on at the start"
# At the name prompt: A, the pause key, b (ends the pause, swallowed), c.
drive xdotool type --delay 40 "A"
pause_and_type bc "What is your name? Ac" off
wait_output "Press any key to continue" 10
drive xdotool key space
wait_output ", ?" 10
# Num Lock itself still switches; then the pause key once more.
drive xdotool key Num_Lock
[ "$(num_lock)" = on ] || fail "this X server's Num Lock does not switch"
pause_and_type 12 "What does ?=? 2" on
kill -TERM "$GAME_PID"
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
echo "ok: Ctrl+Num Lock paused the game and left Num Lock off, then on, status 0"
