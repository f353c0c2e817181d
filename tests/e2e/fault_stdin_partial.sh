# Redirected standard input that ends in the middle of the name entry: the partial line
# is the name, the briefing follows, and the end of input at its key wait ends the
# program silently with status 0.
source "$(dirname "$0")/lib.sh"
printf 'An' >"$WORK/in"
start_game_io "$WORK/in"
wait_window
wait_output "Made by the Quorvane team" 10
drive xdotool key Shift_L  # ends the title pause and types nothing
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qx "What is your name? An" "$WORK/out" || fail "the partial line was not the name"
tail -n 1 "$WORK/out" | grep -qx "Press any key to continue" ||
  fail "the output does not end at the briefing's key wait"
grep -q "Input past end of file" "$WORK/out" && fail "a fatal error at the end of input"
grep -qF "*Break*" "$WORK/out" && fail "a break message"
echo "ok: input ending mid-entry, name taken, silent end, status 0"
