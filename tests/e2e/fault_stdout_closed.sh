# A closed standard output counts as the console: nothing is written, the skip name
# typed in the window reaches the trail, and the program ends by itself with status 0.
source "$(dirname "$0")/lib.sh"
start_game_io /dev/null closed
wait_window
skip_name_to_the_end
echo "ok: closed standard output, status 0"
