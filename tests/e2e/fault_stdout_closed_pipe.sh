# Standard output into a pipe whose reader leaves after one byte (| head -c 1): the
# writes after it fail, the game drops them, and the skip-name run goes to its end with
# its own status 0.
source "$(dirname "$0")/lib.sh"
start_game_piped head -c 1
wait_window
skip_name_to_the_end
[ "$(cat "$WORK/out")" = "Q" ] || fail "the pipe's reader did not get the title's first byte"
echo "ok: standard output to a closed pipe, status 0"
