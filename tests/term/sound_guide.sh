# The sound guide in a terminal, heard from what the real program played through this
# machine's sound device: SDL's disk audio driver (48 kHz stereo float frames, as they
# would reach a sound card), by guide_listener.
#   GUIDE=rise      --terminal --sound-guide, the skip name and no key: the pitch rises
#                   steadily as the trail nears the right wall, and silence follows the crash
#   GUIDE=pause     Ctrl+S silences the guide for as long as the pause holds (a second of
#                   sound written meanwhile), and the key that goes on brings it back
#   GUIDE=off       --terminal alone: no sound device is opened, so nothing sounds
#   GUIDE=ssh       as rise, with SSH_CONNECTION set: one line on standard error, the same
#                   line under the picture on the alternate screen, and the guide still plays
#   GUIDE=nodevice  no sound to be had: one line says so, and the game plays on
source "$(dirname "$0")/lib.sh"
LISTENER=${LISTENER:?path of guide_listener}
SOUND="$WORK/sound.raw"
LINE="quorvane: over SSH the sound guide sounds on the game's machine, not on yours"

# play DRIVER [VAR=value...] -- ARGS...: the game in a 100x32 pane, its sound through
# DRIVER into $SOUND, not over SSH unless a VAR says so.
play() {
  local driver=$1
  shift
  local env=()
  while [ "$1" != -- ]; do env+=("$(printf %q "$1")"); shift; done
  shift
  COMMAND="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SSH_CONNECTION -u SSH_TTY SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE=$(printf %q "$SOUND") ${env[*]} TERM=tmux-256color COLORTERM=truecolor $(printf %q "$GAME")" \
    start_game 100 32 "$@"
  to_name_prompt
}

# to_the_end: the skip name, the trail to "Game Over!!!" unsteered, status 0, modes back.
to_the_end() {
  keys "vuq" Enter
  wait_for "⠤⠤⠤"
  wait_for "Game Over!!!" 30
  wait_exit 0 10
  modes_back
}

# said LINE...: standard error holds these lines and no other, but for SDL's disk driver
# saying itself that it writes to a file.
said() {
  grep -v "^CRITICAL: .*\(disk i/o audio driver\|Writing to file\)" "$WORK/err" >"$WORK/said" || true
  { [ $# -eq 0 ] || printf '%s\n' "$@"; } | diff - "$WORK/said" >/dev/null ||
    fail "standard error, not just the lines expected: $(cat "$WORK/said")"
}

# listen MODE: the listener's check on $SOUND.
listen() {
  local status=0
  "$LISTENER" "$1" "$SOUND" >"$WORK/heard" 2>&1 || status=$?
  cat "$WORK/heard"
  [ "$status" -eq 0 ] || fail "guide_listener $1 (status $status): $(cat "$WORK/heard")"
}

# pane_title: the terminal's title as the game set it.
pane_title() {
  drive tmux_ display-message -p '#{pane_title}'
}

case ${GUIDE:?rise, pause, off, ssh or nodevice} in
  rise)
    play disk -- --sound-guide --terminal
    to_the_end
    said
    listen rise
    ;;
  pause)
    play disk -- --terminal --sound-guide
    keys "vuq" Enter
    drive "$LISTENER" await "$SOUND"  # the trail is under way, the guide sounding
    keys C-s
    deadline=$((SECONDS + 10))
    until [ "$(pane_title)" = "Quorvane (paused: any key goes on)" ]; do
      [ "$SECONDS" -lt "$deadline" ] || fail "the title never said paused: '$(pane_title)'"
      sleep 0.05
    done
    # A second of sound (48000 stereo float frames) written in the pause.
    paused_at=$(stat -c %s "$SOUND")
    deadline=$((SECONDS + 15))
    until [ $(($(stat -c %s "$SOUND") - paused_at)) -ge 384000 ]; do
      [ "$SECONDS" -lt "$deadline" ] || fail "the sound stopped coming in the pause"
      sleep 0.05
    done
    keys x
    wait_for "Game Over!!!" 30
    wait_exit 0 10
    modes_back
    said
    listen gap
    gap=$(tail -n 1 "$WORK/heard")
    # All that second but the fade (a few ms) and a buffer or two before the pause took.
    awk -v g="$gap" 'BEGIN { exit !(g >= 0.9) }' ||
      fail "the longest silence between tones was $gap s, not the second of the pause"
    ;;
  off)
    play disk -- --terminal
    to_the_end
    said
    # With the guide off no device is opened: the driver never made its file, so the
    # audio output is silence.
    [ ! -e "$SOUND" ] || fail "a sound device was opened with the guide off"
    ;;
  ssh)
    play disk "SSH_CONNECTION=10.0.0.1 50000 10.0.0.2 22" -- --terminal --arrow-keys --sound-guide
    keys "vuq" Enter
    wait_for "⠤⠤⠤"
    # The line stands under the picture (the pane's last row), in the trail as elsewhere.
    [ "$(tail -n 1 "$WORK/pane")" = "$(printf '%10s%s' '' "$LINE")" ] ||
      fail "the last row is not the line under the picture: '$(tail -n 1 "$WORK/pane")'"
    wait_for "Game Over!!!" 30
    wait_exit 0 10
    modes_back
    said "$LINE"
    listen rise
    ;;
  nodevice)
    play no-such-driver -- --terminal --sound-guide
    to_the_end
    [ "$(wc -l <"$WORK/err")" -eq 1 ] &&
      grep -q "^quorvane: the sound guide has no sound device (.*); the game plays without it$" "$WORK/err" ||
      fail "not the one line on standard error: $(cat "$WORK/err")"
    ;;
esac
echo "ok: the sound guide in a terminal, $GUIDE"
