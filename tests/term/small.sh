# At 60x20 the game says the size it needs and waits; once resized it plays on.
source "$(dirname "$0")/lib.sh"
start_game 60 20 --terminal
# The title fits 40x25? Not in 20 rows: it waits for room too.
wait_for "Make the terminal at least 40x25 to play (it is 60x20)"
drive tmux_ resize-window -x 100 -y 32
wait_for "RP Rating: 6+"
wait_for "What is your name?" 10
drive tmux_ resize-window -x 70 -y 32
wait_for "Make the terminal at least 80x30 to play (it is 70x32)"
keys "Bo"
drive tmux_ resize-window -x 90 -y 31
wait_for "What is your name? Bo"
keys Enter
wait_for "Press any key to continue"
keys C-c
wait_for "Hit any key to return to system"
any_key_to_end
wait_exit 0
modes_back
echo "ok: waited at 60x20 and 70x32, played once resized"
