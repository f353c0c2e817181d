# The X server ending while the game is still starting, 20 to 150 ms after launch
# (spread over ROUNDS runs, default 40, each on a display of its own): while SDL opens
# the display, finds its screens or makes the window. Every run ends with the game's
# own one line on standard error (the display went away, or there is none), status 1,
# and no message of the window system's libraries.
source "$(dirname "$0")/lib.sh"
rounds=${ROUNDS:-40}

if [ -z "${EARLY_ROUND:-}" ]; then
  for round in $(seq "$rounds"); do
    # The moment of the kill, in ms after launch, spread evenly over the rounds.
    delay=$((20 + (round - 1) * 130 / (rounds > 1 ? rounds - 1 : 1)))
    EARLY_ROUND=$round EARLY_DELAY_MS=$delay \
      bash "$(dirname "$0")/../with-xvfb.sh" 1280x960 bash "$0" || fail "round $round of $rounds"
  done
  echo "ok: X server killed 20-150 ms after launch, $rounds rounds, the game's one line each"
  exit 0
fi

start_game
# The fault's moment itself, not a wait for anything.
sleep "$(printf '0.%03d' "$EARLY_DELAY_MS")"
kill -KILL "$XVFB_PID"
wait_exit 10
what="round $EARLY_ROUND (${EARLY_DELAY_MS} ms)"
[ "$STATUS" -eq 1 ] || fail "$what: status $STATUS, expected 1"
[ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "$what: not one line on standard error"
grep -Eq "^quorvane: (the display went away \(|no usable display \()" "$WORK/err" ||
  fail "$what: not the game's own line"
echo "$what: $(cat "$WORK/err")"
