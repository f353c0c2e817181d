# The sound guide heard from what the real program played, through SDL's disk audio driver
# (48 kHz stereo float frames written as they would reach a sound card), by guide_listener.
#   GUIDE=rise   --sound-guide, the skip name and no key: the pitch rises steadily as the
#                trail nears the right wall, and silence follows the crash
#   GUIDE=off    no option: the audio output stays silent through the bonus game
#   GUIDE=pause  the pause silences the guide; the key that goes on brings it back
#   GUIDE=nodevice  no sound to be had: one line says so, and the game plays on
#   GUIDE=steer  a program that hears the sound alone and turns when the pitch says the
#                way is closing outlives the unsteered run three times over
source "$(dirname "$0")/lib.sh"
LISTENER=${LISTENER:?path of guide_listener}
export SDL_AUDIODRIVER=disk

# skip_to_trail SOUND [OPTION]: the game with its sound in SOUND, on to the bonus game.
skip_to_trail() {
  export SDL_DISKAUDIOFILE=$1
  "$GAME" ${2:+"$2"} >"$WORK/out" 2>"$WORK/err" </dev/null &
  GAME_PID=$!
  wait_window
  drive xdotool type --delay 40 "vuq"
  drive xdotool key Return
}

# listen MODE FILE...: the listener's check; its own failure line on a failed check.
listen() {
  local status=0
  "$LISTENER" "$@" >"$WORK/heard" 2>&1 || status=$?
  cat "$WORK/heard"
  [ "$status" -eq 0 ] || fail "guide_listener $* (status $status): $(cat "$WORK/heard")"
}

unsteered() {
  skip_to_trail "$WORK/$1.raw" --sound-guide
  wait_exit 30
  [ "$STATUS" -eq 0 ] || fail "status $STATUS"
  grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
  # SDL's disk driver says itself that it writes to a file; nothing else may be said.
  grep -v "^CRITICAL: .*\(disk i/o audio driver\|Writing to file\)" "$WORK/err" >"$WORK/said" || true
  [ -s "$WORK/said" ] && fail "standard error: $(cat "$WORK/said")"
  return 0
}

case ${GUIDE:?rise, pause, nodevice, off or steer} in
  rise)
    unsteered rise
    listen rise "$WORK/rise.raw"
    ;;
  pause)
    skip_to_trail "$WORK/pause.raw" --sound-guide
    listen await "$WORK/pause.raw"  # the trail is under way
    drive xdotool key Pause
    sleep 1.5  # the pause, as long as the player keeps it
    drive xdotool key x
    wait_exit 30
    [ "$STATUS" -eq 0 ] || fail "status $STATUS"
    grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
    listen gap "$WORK/pause.raw"
    gap=$(cat "$WORK/heard")
    # The fade takes a few milliseconds and the device a buffer or two: most of 1.5 s.
    awk -v g="$gap" 'BEGIN { exit !(g >= 1.0 && g <= 2.0) }' ||
      fail "the silence in the pause lasted $gap s, not about 1.5 s"
    ;;
  nodevice)
    SDL_AUDIODRIVER=no-such-driver skip_to_trail "$WORK/none.raw" --sound-guide
    wait_exit 30
    [ "$STATUS" -eq 0 ] || fail "status $STATUS"
    grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] &&
      grep -q "^quorvane: the sound guide has no sound device (.*); the game plays without it$" "$WORK/err" ||
      fail "not the one line on standard error: $(cat "$WORK/err")"
    ;;
  off)
    skip_to_trail "$WORK/off.raw"
    wait_exit 30
    [ "$STATUS" -eq 0 ] || fail "status $STATUS"
    grep -qx "Game Over!!!" "$WORK/out" || fail "no Game Over!!!"
    listen silent "$WORK/off.raw"
    ;;
  steer)
    unsteered alone
    listen length "$WORK/alone.raw"
    alone=$(cat "$WORK/heard")
    # The 400 steps take 4 s, or longer where a loaded machine keeps the game waiting for
    # the processor: the steered run below is measured in the same seconds.
    awk -v s="$alone" 'BEGIN { exit !(s > 3.5) }' ||
      fail "the unsteered run's guide lasted $alone s, less than the 400 steps' 4 s"
    # Three times the unsteered run is the goal: the listener stops steering there.
    enough=$(awk -v s="$alone" 'BEGIN { print 3 * s }')
    mkfifo "$WORK/keys"
    "$LISTENER" steer "$WORK/steer.raw" "$enough" >"$WORK/keys" 2>"$WORK/listener.err" &
    listener=$!
    skip_to_trail "$WORK/steer.raw" --sound-guide
    heard_enough=no
    while read -r key; do
      if [ "$key" = enough ]; then heard_enough=yes; break; fi
      drive xdotool key "$key"
    done <"$WORK/keys"
    status=0
    wait "$listener" || status=$?
    cat "$WORK/listener.err"
    [ "$status" -eq 0 ] || fail "the listener failed (status $status)"
    [ "$heard_enough" = yes ] || fail "the steered trail crashed: $(cat "$WORK/listener.err")"
    # The sound reaches the file a buffer or two after the game played it: a crash just
    # after the listener heard enough may already be on its way, and counts as one after.
    kill -TERM "$GAME_PID" 2>/dev/null || true
    wait_exit 10
    [ "$STATUS" -eq 0 ] || fail "status $STATUS after SIGTERM"
    listen length "$WORK/steer.raw"
    steered=$(cat "$WORK/heard")
    awk -v a="$alone" -v s="$steered" 'BEGIN { exit !(s >= 3 * a) }' ||
      fail "steered by ear for $steered s against $alone s unsteered"
    echo "ok: steered by ear for $steered s, unsteered $alone s"
    ;;
esac
echo "ok: sound guide, $GUIDE"
