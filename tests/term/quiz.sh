# The title, then the name, the briefing and a right answer to level 1; the prompt costs
# no bytes; break at the answer's prompt, and the terminal's modes are back after.
source "$(dirname "$0")/lib.sh"
start_game 100 32 --terminal
to_name_prompt
# The title is light green, in 24-bit colour, where tmux shows it.
keys "Ann" Enter
wait_for "Press any key to continue"
keys x
wait_for "What does ?="
# Level 1 subtracts: the fourth term goes on by the same step.
line=$(grep -F " , ?" "$WORK/pane" | head -1)
read -r a b c <<<"$(echo "$line" | tr -d ' ' | awk -F, '{print $1, $2, $3}')"
answer=$((c + c - b))
# Nothing is written while the game waits at a prompt.
drive tmux_ pipe-pane -o "cat >>$WORK/bytes"
sleep 1
[ ! -s "$WORK/bytes" ] || fail "$(wc -c <"$WORK/bytes") bytes written at a prompt in a second"
drive tmux_ pipe-pane
keys -- "$answer" Enter
wait_for "Password Accepted!"
wait_for "What does ?=" 10
keys C-c
wait_for "*Break*"
wait_for "Hit any key to return to system"
any_key_to_end
wait_exit 0
modes_back
capture
grep -qF "*Break*" "$WORK/pane" && fail "the game's screen stayed after its end"
echo "ok: $a, $b, $c, $answer accepted; break; modes back"
