# Every way out puts the terminal back: SIGTERM, SIGINT and SIGHUP end the game with
# status 0, a crash (SIGSEGV) as a crash; the modes are back and the game's screen gone.
source "$(dirname "$0")/lib.sh"
for case in TERM:0 INT:0 HUP:0 SEGV:139; do
  signal=${case%%:*} want=${case#*:}
  start_game 100 32 --terminal
  wait_for "RP Rating: 6+"
  keys F1  # ends the title
  wait_for "What is your name?"
  pid=$(game_pid)
  [ -n "$pid" ] || fail "SIG$signal: no game process"
  drive kill -s "$signal" "$pid"
  wait_exit "$want"
  modes_back
  capture
  grep -qF "What is your name?" "$WORK/pane" && fail "SIG$signal: the game's screen stayed"
  drive tmux_ kill-server
  rm -f "$WORK/status" "$WORK/modes.after"
  echo "ok: SIG$signal, status $want, modes back"
done
