# Shift with the keypad's digit keys through the real window, typed into the name prompt:
# with Num Lock off Shift gives the PC's digits 7 8 9 4 5 6 1 2 3 0 and the point (the X
# server types nothing for them); with Num Lock on Shift gives the cursor functions, so
# Shift+keypad 7 is Home and the x typed next takes the front place (the entry types over).
source "$(dirname "$0")/lib.sh"
to_name_prompt
[ "$(num_lock)" = off ] || fail "Num Lock was on at the start"
# xdotool's keypad names of the eleven keys with Num Lock off, in the order 7 8 9 4 5 6 1 2 3 0 .
keys=(KP_Home KP_Up KP_Prior KP_Left KP_Begin KP_Right KP_End KP_Down KP_Next KP_Insert KP_Delete)
drive xdotool keydown Shift_L
for key in "${keys[@]}"; do drive xdotool key "$key"; done
drive xdotool keyup Shift_L
drive xdotool key Num_Lock
[ "$(num_lock)" = on ] || fail "this X server's Num Lock does not switch"
drive xdotool keydown Shift_L
drive xdotool key KP_Home
drive xdotool keyup Shift_L
[ "$(num_lock)" = on ] || fail "xdotool turned Num Lock off for Shift+keypad 7"
drive xdotool type x
drive xdotool key Return
wait_output "What is your name? x894561230." 10
wait_output "Press any key to continue" 10
break_and_expect_break
echo "ok: Shift+keypad typed 7894561230. with Num Lock off and Home with it on, status 0"
