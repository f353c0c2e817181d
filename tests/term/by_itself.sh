# With no display and no option the game plays in the terminal; --terminal with output
# not a terminal says so in one line and exits 2.
source "$(dirname "$0")/lib.sh"
start_game 100 32
to_name_prompt
keys C-c
wait_for "Hit any key to return to system"
any_key_to_end
wait_exit 0
modes_back
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$GAME" --terminal >"$WORK/out" 2>"$WORK/err2" </dev/null || status=$?
[ "$status" = 2 ] || fail "--terminal into a file: status $status, not 2"
[ "$(wc -l <"$WORK/err2")" = 1 ] || fail "not one line: $(cat "$WORK/err2")"
grep -q "terminal" "$WORK/err2" || fail "the line does not say why: $(cat "$WORK/err2")"
[ ! -s "$WORK/out" ] || fail "wrote to the file: $(cat "$WORK/out")"
echo "ok: played without the option; --terminal refused with no terminal"
