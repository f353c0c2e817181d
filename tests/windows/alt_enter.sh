# Alt+Enter at the name prompt: the picture leaves full screen for a window and comes
# back as it was; a burst of 100 settles on one of the two; none reaches the game as
# Enter; closing the window then ends the game with status 0.
source "$(dirname "$0")/../e2e/lib.sh"
start_game
wait_window
wait_output "Made by the Quorvane team" 20
drive xdotool key Shift_L  # ends the title pause and types nothing
wait_name_prompt
drive xdotool type --delay 20 "Ann"
sleep 1
shot full
drive xdotool key alt+Return
sleep 2
shot windowed
same full windowed && fail "Alt+Enter did not leave full screen"
drive xdotool key alt+Return
settle_on 10 full || fail "Alt+Enter did not go back to full screen"
keys=()
for _ in $(seq 100); do keys+=(alt+Return); done
drive xdotool key --delay 5 "${keys[@]}"
settle_on 10 full windowed || fail "10 s after the burst the picture is neither full screen nor the window"
grep -q "Press any key" "$WORK/out" && fail "an Alt+Enter reached the game as Enter"
find_windows --onlyvisible
close_window "${WINDOWS%%$'\n'*}"
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
echo "ok: Alt+Enter to a window and back, a burst settles, status 0"
