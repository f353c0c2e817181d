# The bonus game through the real window: the separate cursor block's Up does not turn the
# trail, the keypad's 8 turns it up, which the screen shows; the trail runs into the top
# bound and the program ends with status 0.
source "$(dirname "$0")/lib.sh"
magenta=#FF55FF  # the trail's colour (255,85,255)
# The trail starts at (200,200) heading right, shown twice its size: screen rows 400 and 401
# from x 400 on. Screen row 360 (frame row 180) is lit only by a trail that turned up.
along() { colour_count "$magenta" 800x1+400+400; }
trail_grown_to() { along; [ "$COUNT" -ge "$1" ]; }
turned_up() { colour_count "$magenta" 800x1+400+360; [ "$COUNT" -ge 1 ]; }
start_game
wait_window
drive xdotool type --delay 40 "vuq"
drive xdotool key Return
wait_output "What is your name? vuq" 10
wait_until 10 "the trail's start on the screen" trail_grown_to 20
drive xdotool key Up
along
wait_until 10 "the trail's growth after Up" trail_grown_to $((COUNT + 40))
colour_count "$magenta" 800x30+400+370
[ "$COUNT" -eq 0 ] || fail "the cursor block's Up turned the trail ($COUNT pixels above its row)"
drive xdotool key KP_Up
wait_until 10 "the turn up on the screen" turned_up
drive convert "$WORK/shot.png" -crop 60x1+402+400 +repage "$WORK/row.txt"
row=$(grep -c "$magenta" "$WORK/row.txt" || true)
[ "$row" -ge 50 ] || fail "the trail did not start along row 200 ($row pixels)"
wait_exit 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
echo "ok: the cursor block's Up ignored, keypad turn seen, status 0"
