# Standard output to a file that takes no more bytes (a file size limit with its signal
# ignored, so each write fails as on a full disk): the game drops the output and the
# skip-name run goes to its end with status 0, leaving the file as it was.
source "$(dirname "$0")/lib.sh"
head -c 1024 /dev/zero >"$WORK/full"
(
  trap '' XFSZ
  ulimit -f 1  # 1024 bytes: the file is full already
  exec "$GAME" >>"$WORK/full" 2>"$WORK/err" </dev/null
) &
GAME_PID=$!
wait_window
skip_name_to_the_end
[ "$(stat -c %s "$WORK/full")" -eq 1024 ] || fail "the full file grew"
echo "ok: standard output to a full file, status 0"
