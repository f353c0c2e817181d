# The cursor arrows in the bonus game through the real window. ARROWS=chosen: the game
# started with --arrow-keys, cursor Up turns the trail up as the keypad's 8 does, and
# nothing is said. ARROWS=faithful: no option, two cursor Ups turn nothing, the trail
# runs straight into the right bound, and one line on standard error names the option.
source "$(dirname "$0")/lib.sh"
case ${ARROWS:?chosen or faithful} in
  chosen) args=(--arrow-keys) ;;
  faithful) args=() ;;
  *) fail "ARROWS=$ARROWS" ;;
esac
"$GAME" "${args[@]}" >"$WORK/out" 2>"$WORK/err" </dev/null &
GAME_PID=$!
wait_window
drive xdotool type --delay 40 "vuq"
drive xdotool key Return
wait_output "What is your name? vuq" 10
sleep 0.5
drive xdotool key Up
sleep 0.2
[ "$ARROWS" = faithful ] && drive xdotool key Up
sleep 0.3
screenshot
wait_exit 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
# The trail starts at row 200, shown on screen rows 400 and 401 (see trail_turn.sh).
drive convert "$WORK/shot.png" -crop 800x1+402+360 +repage "$WORK/above.txt"
above=$(grep -c "#FF55FF" "$WORK/above.txt" || true)
drive convert "$WORK/shot.png" -crop 60x1+402+400 +repage "$WORK/row.txt"
row=$(grep -c "#FF55FF" "$WORK/row.txt" || true)
[ "$row" -ge 50 ] || fail "the trail did not start along row 200 ($row pixels)"
hint="quorvane: the cursor arrows do not steer; use the numeric keypad's 8, 4, 6 and 2, or start the game with --arrow-keys"
if [ "$ARROWS" = chosen ]; then
  [ "$above" -ge 1 ] || fail "cursor Up did not turn the trail up"
  [ ! -s "$WORK/err" ] || fail "standard error is not empty"
  echo "ok: with --arrow-keys cursor Up turned the trail, status 0"
else
  [ "$above" -eq 0 ] || fail "cursor Up turned the trail without --arrow-keys"
  [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "not one line on standard error"
  grep -qxF "$hint" "$WORK/err" || fail "the line on standard error is not the hint"
  echo "ok: without the option cursor Up turned nothing, one hint line, status 0"
fi
