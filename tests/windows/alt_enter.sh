# Alt+Enter at the name prompt: the picture leaves full screen for a window and comes
# back as it was; a burst of 100 settles on one of the two; none reaches the game as
# Enter; closing the window then ends the game with status 0.
source "$(dirname "$0")/../e2e/lib.sh"
shot() { drive import -window root "$WORK/$1.png"; }
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = 0 ]; }
# settle_on SHOT...: waits up to 10 s for the screen to show one of the shots.
settle_on() {
  local name
  for _ in $(seq 40); do
    shot after
    for name in "$@"; do same "$name" after && return 0; done
    sleep 0.25
  done
  return 1
}
start_game
wait_window
wait_output "Made by the Quorvane team" 20
drive xdotool key Shift_L  # ends the title pause and types nothing
sleep 0.3
drive xdotool type --delay 20 "Ann"
sleep 1
shot full
drive xdotool key alt+Return
sleep 2
shot windowed
same full windowed && fail "Alt+Enter did not leave full screen"
drive xdotool key alt+Return
settle_on full || fail "Alt+Enter did not go back to full screen"
keys=()
for _ in $(seq 100); do keys+=(alt+Return); done
drive xdotool key --delay 5 "${keys[@]}"
settle_on full windowed || fail "10 s after the burst the picture is neither full screen nor the window"
grep -q "Press any key" "$WORK/out" && fail "an Alt+Enter reached the game as Enter"
find_windows --onlyvisible
close_window "${WINDOWS%%$'\n'*}"
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
echo "ok: Alt+Enter to a window and back, a burst settles, status 0"
