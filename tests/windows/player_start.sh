# --help names README.txt, not a manual page. The game started the way a Windows
# player starts it, with no console and no standard handles of ours: through "start",
# and through the arrow-keys .cmd in a folder whose name holds "%" and "!". Each time
# the title shows and, its window closed, the process ends at once (no pipe of the
# game's kept open by another process). Started with a bad argument, the game says so
# in its message box: Wine's message-box trace shows the box's text, and Enter closes it
# and the program ends.
source "$(dirname "$0")/../e2e/lib.sh"
exe=${WINDOWS_EXE:?the Windows program}
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run
drive_c=${QUORVANE_WINEPREFIX:?the prefix}/drive_c

# --help from a command prompt names what Windows has beside the program, not a manual page.
"$wine_run" "$exe" --help </dev/null >"$WORK/help" 2>&1 || fail "--help ended with status $?"
grep -q "README.txt beside the program" "$WORK/help" && ! grep -qi "manual page" "$WORK/help" ||
  fail "--help on Windows: $(cat "$WORK/help")"

# Through start: the title, then the end.
folder="$drive_c/quorvane start"
rm -rf "$folder"
mkdir -p "$folder"
cp "$exe" "$folder/quorvane.exe"
"$wine_run" start /unix "$folder/quorvane.exe" </dev/null >/dev/null 2>"$WORK/err" &
GAME_PID=$!
wait_title
close_window "$WINDOW"
wait_game_gone 'quorvane start.quorvane.exe'

# Through the .cmd in a folder whose name holds "%" and "!": the arrow keys' game starts.
# (A name holding a whole "%NAME%" is expanded by cmd /c itself before any script runs,
# on Windows as under Wine: no script can mend that.)
odd='C:\games\100% fun!x!'
folder="$drive_c/games/100% fun!x!"
mkdir -p "$folder"
cp "$exe" "$folder/quorvane.exe"
cp "$(dirname "$0")/../../packaging/windows/Quorvane with arrow keys.cmd" "$folder/"
# Explorer starts it in its own folder.
(cd "$folder" && exec "$wine_run" cmd /c "$odd\\Quorvane with arrow keys.cmd") </dev/null \
  >"$WORK/out" 2>"$WORK/err" &
GAME_PID=$!
wait_title
grep -q -- '--arrow-keys' <(pgrep -af '100% fun!x!.quorvane.exe') ||
  fail "the .cmd did not start the game with --arrow-keys: $(pgrep -af 'quorvane.exe')"
close_window "$WINDOW"
wait_game_gone '100% fun!x!.quorvane.exe'
rm -rf "$drive_c/games" "$drive_c/quorvane start"

# A bad argument through start: the box, its text, and the end once it is closed.
WINEDEBUG=+msgbox "$wine_run" start /unix "$exe" --bogus </dev/null >/dev/null 2>"$WORK/err" &
GAME_PID=$!
# The line is the one the Linux program says for it, from the same sources.
want=$("${LINUX_GAME:?the Linux program}" --bogus 2>&1 >/dev/null) && fail "the Linux program took --bogus"
[[ $want == "quorvane: unexpected argument '--bogus': "*" (try --help)" ]] ||
  fail "the Linux program's line for --bogus is not the one expected: $want"
for _ in $(seq 200); do
  grep -qF "trace:msgbox:MSGBOX_OnInit L\"$want\"" "$WORK/err" && break
  sleep 0.1
done
grep -qF "trace:msgbox:MSGBOX_OnInit L\"$want\"" "$WORK/err" ||
  fail "the box's text is not the line: $(grep -a msgbox "$WORK/err")"
# The box's text is traced as the dialog starts, a moment before its window shows ("start"
# itself has ended: the game is found by its name).
for _ in $(seq 100); do
  find_windows --onlyvisible
  [ -n "$WINDOWS" ] && break
  pgrep -f 'quorvane.exe --bogus' >/dev/null || fail "the game ended before its message box showed"
  sleep 0.1
done
[ -n "$WINDOWS" ] || fail "no message box named Quorvane"
drive xdotool windowfocus --sync "${WINDOWS%%$'\n'*}"
drive xdotool key Return
wait_game_gone 'quorvane.exe --bogus'
echo "ok: started through start and the .cmd the game ends with its window; the box tells a bad argument"
