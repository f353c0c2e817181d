# The skip name runs the trail; Up turns it (the time it took is printed); it ends on "Game Over!!!",
# seen before the end, with status 0 and the terminal's modes back.
source "$(dirname "$0")/lib.sh"
start_game 100 32 --terminal
to_name_prompt
keys "vuq" Enter
# The trail grows right from (200, 200): braille dots in the row of pixel 200.
wait_for "⠤⠤⠤"
keys Up
# A trail going up: the dots of one column (⢸ or ⡇ and the like) above the line, before
# the trail's end (it would reach the right edge 4.4 s in, going straight).
start=$(date +%s%N)
until grep -qE '[⢸⡇⢰⡆⣸⣇⠸⠇]' "$WORK/pane"; do
  grep -qF "Game Over!!!" "$WORK/pane" && fail "Up did not turn the trail before its end"
  capture
done
echo "the turn showed $(( ($(date +%s%N) - start) / 1000000 )) ms after Up was sent"
wait_for "Game Over!!!" 30
wait_exit 0 10
modes_back
echo "ok: turned up, Game Over!!!, status 0"
