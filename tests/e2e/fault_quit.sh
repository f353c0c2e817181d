# Quitting at any moment: SIGTERM, SIGINT, SIGHUP or a window close request
# (FAULT_QUIT=term|int|hup|close) at
# the title, in the name entry, at the briefing's key wait, in the 2-second pause after
# it or while the trail runs (FAULT_AT=title|entry|keywait|pause|trail). Each ends within
# 2 s, with status 0, no run-control message and no window left.
source "$(dirname "$0")/lib.sh"
# briefing_gone: the briefing's white text has left the top of the screen.
briefing_gone() { ! name_prompt_shown; }
how=${FAULT_QUIT:?term, int, hup or close}
at=${FAULT_AT:?title, entry, keywait, pause or trail}

start_game
wait_window
[ "$how" != close ] || prepare_close "$WINDOW"
wait_output "Made by the Quorvane team" 10
case "$at" in
  title) ;;  # the title's 5-second pause
  entry)
    drive xdotool key Shift_L  # ends the title pause and types nothing
    wait_name_prompt
    drive xdotool type --delay 20 "Ann"
    ;;
  keywait | pause)
    drive xdotool type --delay 20 "Ann"
    drive xdotool key Return
    wait_output "Press any key to continue" 10
    if [ "$at" = pause ]; then
      drive xdotool key space
      # The screen cleared: the 2-second pause before the levels has begun.
      wait_until 10 "the briefing's end" briefing_gone
    fi
    ;;
  trail)
    drive xdotool type --delay 20 "vuq"
    drive xdotool key Return
    wait_output "What is your name? vuq" 10
    sleep 0.5
    ;;
  *) fail "unknown moment $at" ;;
esac
asked=$(date +%s%N)
case "$how" in
  term) kill -TERM "$GAME_PID" ;;
  int) kill -INT "$GAME_PID" ;;
  hup) kill -HUP "$GAME_PID" ;;
  close) send_close ;;
  *) fail "unknown way to quit $how" ;;
esac
wait_exit 2
took_ms=$((($(date +%s%N) - asked) / 1000000))
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
window_gone || fail "a Quorvane window is still there"
grep -qF "*Break*" "$WORK/out" && fail "a break message on standard output"
grep -q "Hit any key" "$WORK/out" && fail "waited for a key"
grep -q "^quorvane:" "$WORK/err" && fail "the game complained on standard error"
# Where the run stood: nothing of the next screen was printed.
case "$at" in
  title | entry) grep -q "Press any key" "$WORK/out" && fail "the briefing was shown" ;;
  keywait | pause) grep -q "Bypass security" "$WORK/out" && fail "a level had begun" ;;
  trail) grep -qx "Game Over!!!" "$WORK/out" && fail "the trail had already ended" ;;
esac
echo "ok: $how $at, status 0, ended within $took_ms ms, window gone"
