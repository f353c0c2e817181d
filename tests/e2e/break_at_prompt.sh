# Ctrl+Break at the name prompt, with standard output redirected to a file: the program
# ends at once with status 0 and "*Break*" in the file, without waiting for a key.
source "$(dirname "$0")/lib.sh"
start_game
wait_window
wait_output "Made by the Quorvane team" 10
drive xdotool key Shift_L  # ends the title pause and types nothing
wait_name_prompt
break_and_expect_break
grep -q "Hit any key" "$WORK/out" && fail "waited for a key with output redirected"
echo "ok: break at the name prompt, status 0"
