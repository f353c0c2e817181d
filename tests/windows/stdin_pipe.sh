# Standard input from a live pipe, written late: the name waits for its line (a live pipe
# with nothing in it yet is not its end), the briefing follows, and the pipe's end at
# its key wait ends the program silently with status 0.
source "$(dirname "$0")/../e2e/lib.sh"
mkfifo "$WORK/in"
start_game_io "$WORK/in"
exec 7>"$WORK/in"  # the writer stays open: the pipe is live
wait_window
wait_output "Made by the Quorvane team" 20
drive xdotool key Shift_L  # ends the title pause and types nothing
sleep 1  # a while at the name prompt with nothing sent
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended on a live pipe with nothing in it"
echo "Pipa" >&7
wait_output "What is your name? Pipa" 10
exec 7>&-
wait_exit 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
tail -n 1 "$WORK/out" | grep -qx "Press any key to continue" ||
  fail "the output does not end at the briefing's key wait"
grep -q "Input past end of file" "$WORK/out" && fail "a fatal error at the end of input"
echo "ok: standard input from a live pipe, status 0"
