# Redirected standard input of random bytes, read as lines and keys: the game may meet
# "Input past end of file" or reach the levels with re-prompts, but it never crashes or
# hangs and ends with status 0. Three inputs per run; a failing one is kept.
source "$(dirname "$0")/lib.sh"
for round in 1 2 3; do
  head -c 4096 /dev/urandom >"$WORK/in"
  start_game_io "$WORK/in"
  wait_window
  # Shift alone ends each pause of the game (title, after an answer) and types nothing.
  for _ in $(seq 100); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    drive xdotool key Shift_L
    sleep 0.1
  done
  if kill -0 "$GAME_PID" 2>/dev/null; then
    cp "$WORK/in" "${TMPDIR:-/tmp}/quorvane-e2e-failed-input.bin"
    fail "round $round: still running after 10 s (input kept as quorvane-e2e-failed-input.bin)"
  fi
  wait_exit 1
  if [ "$STATUS" -ne 0 ] || grep -q "^quorvane:" "$WORK/err"; then
    cp "$WORK/in" "${TMPDIR:-/tmp}/quorvane-e2e-failed-input.bin"
    fail "round $round: status $STATUS (input kept as quorvane-e2e-failed-input.bin)"
  fi
  grep -q "What is your name? " "$WORK/out" || fail "round $round: the name entry read nothing"
  echo "round $round: $(tail -n 1 "$WORK/out" | cut -c 1-60)"
done
echo "ok: random input, three runs, status 0"
