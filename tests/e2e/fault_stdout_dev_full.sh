# Standard output to /dev/full, a device whose every write fails: it counts as the
# console, so nothing is written, and the skip-name run goes to its end with status 0.
source "$(dirname "$0")/lib.sh"
start_game_io /dev/null /dev/full
wait_window
skip_name_to_the_end
echo "ok: standard output /dev/full, status 0"
