# Alt+F4 at the name prompt closes the window as Windows players expect: the program ends
# with status 0 without a break.
source "$(dirname "$0")/../e2e/lib.sh"
to_name_prompt
drive xdotool key alt+F4
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qF "*Break*" "$WORK/out" && fail "Alt+F4 was taken as a break"
find_windows
[ -z "$WINDOWS" ] || fail "the window is still there"
echo "ok: Alt+F4 closes the game, status 0"
