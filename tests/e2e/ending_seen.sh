# The end of the bonus game through the real window. ENDING=held: standard input and
# output are the console (/dev/null counts as it), so "Game Over!!!" is still on the
# screen a second after it was drawn, and the program is gone soon after its five seconds, with
# status 0. ENDING=redirected: standard output is a file, and the program ends at once.
source "$(dirname "$0")/lib.sh"

# game_over_shown: true when text row 2 of the 640x480 picture, shown at twice its size
# from the top left, holds the white of "Game Over!!!" (row 1 is the name prompt).
game_over_shown() {
  drive import -window root -crop 192x32+0+32 +repage "$WORK/row2.png"
  drive convert "$WORK/row2.png" "$WORK/row2.txt"
  [ "$(grep -c "#FFFFFF" "$WORK/row2.txt" || true)" -ge 100 ]
}

case ${ENDING:?held or redirected} in
  held)
    "$GAME" >/dev/null 2>"$WORK/err" </dev/null &
    GAME_PID=$!
    wait_window
    drive xdotool type --delay 40 "vuq"
    drive xdotool key Return
    # The trail runs 4 s into the right bound, then the burst takes 1.5 s.
    shown_at=""
    for _ in $(seq 200); do
      kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before Game Over!!! was seen"
      if game_over_shown; then
        shown_at=$(date +%s.%N)
        break
      fi
      sleep 0.05
    done
    [ -n "$shown_at" ] || fail "Game Over!!! never showed"
    sleep 1
    game_over_shown || fail "Game Over!!! was gone within a second"
    kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended within a second of Game Over!!!"
    # The hold lasts 5 s; the bound leaves room for a loaded machine and a sanitizer's exit.
    wait_exit 8
    gone_after=$(awk -v a="$shown_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    [ "$STATUS" -eq 0 ] || fail "status $STATUS"
    awk -v t="$gone_after" 'BEGIN { exit !(t < 8) }' || fail "gone only ${gone_after}s after Game Over!!!"
    [ ! -s "$WORK/err" ] || fail "standard error is not empty"
    echo "ok: Game Over!!! still shown a second later, the program gone ${gone_after}s after it, status 0"
    ;;
  redirected)
    start_game
    wait_window
    drive xdotool type --delay 40 "vuq"
    drive xdotool key Return
    wait_output "Game Over!!!" 15
    wait_exit 2
    [ "$STATUS" -eq 0 ] || fail "status $STATUS"
    echo "ok: with standard output redirected the program ended at once, status 0"
    ;;
  *) fail "ENDING=$ENDING" ;;
esac
