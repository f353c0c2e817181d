# The bonus game through the real window: the keypad's 8 turns the trail up, which the
# screenshot shows, the trail runs into the top bound and the program ends with status 0.
source "$(dirname "$0")/lib.sh"
start_game
wait_window
drive xdotool type --delay 40 "vuq"
drive xdotool key Return
wait_output "What is your name? vuq" 10
sleep 0.5
drive xdotool key Up  # the separate cursor block: no turn
sleep 0.3
drive xdotool key KP_Up
sleep 0.4
screenshot
wait_exit 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
# The trail starts at row 200, shown on screen rows 400 and 401. Magenta (255,85,255)
# well above it means the trail turned up.
drive convert "$WORK/shot.png" -crop 800x1+402+360 +repage "$WORK/above.txt"
above=$(grep -c "#FF55FF" "$WORK/above.txt" || true)
[ "$above" -ge 1 ] || fail "no trail turned up in the screenshot"
drive convert "$WORK/shot.png" -crop 60x1+402+400 +repage "$WORK/row.txt"
row=$(grep -c "#FF55FF" "$WORK/row.txt" || true)
[ "$row" -ge 50 ] || fail "the trail did not start along row 200 ($row pixels)"
echo "ok: keypad turn seen, status 0"
