# Ctrl+Scroll Lock at the name prompt, output redirected to a file: the other break key
# ends the program at once with status 0 and "*Break*" in the file.
source "$(dirname "$0")/../e2e/lib.sh"
to_name_prompt
drive xdotool key ctrl+Scroll_Lock
wait_exit 5
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
grep -qF "*Break*" "$WORK/out" || fail "no *Break* on standard output"
echo "ok: Ctrl+Scroll Lock breaks, status 0"
