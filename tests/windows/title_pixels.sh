# The title under Wine is the Linux program's, pixel for pixel: both are shown on the
# same virtual display and the two screenshots compared (LINUX_GAME names the Linux
# program).
source "$(dirname "$0")/../e2e/lib.sh"
linux=${LINUX_GAME:?the Linux program}
title_shot() {
  wait_window
  wait_output "Made by the Quorvane team" 20
  sleep 1  # the last frame of the title reaches the screen
  drive import -window root "$WORK/$1.png"
  find_windows --onlyvisible
  close_window "${WINDOWS%%$'\n'*}"
  wait_exit 10
  [ "$STATUS" -eq 0 ] || fail "$1: status $STATUS"
}
start_game
title_shot windows
windows_game=$GAME
GAME=$linux
start_game
title_shot linux
GAME=$windows_game
difference=$(compare -metric AE "$WORK/windows.png" "$WORK/linux.png" null: 2>&1) || true
[ "$difference" = 0 ] || { cp "$WORK/windows.png" "$WORK/shot.png"; fail "the titles differ in $difference pixels"; }
echo "ok: the title under Wine is the Linux program's, pixel for pixel"
