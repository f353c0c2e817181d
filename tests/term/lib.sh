# Shared steps of the terminal's end-to-end cases: the real game in a tmux pane of its
# own server, driven with send-keys and read with capture-pane.
set -euo pipefail
export LC_ALL=C.UTF-8

GAME=${GAME:?path of build/quorvane}
WORK=$(mktemp -d)
SOCKET="quorvane-term-$$"
tmux_() {
  tmux -L "$SOCKET" -f /dev/null "$@"
}
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$WORK/pane" ]; then echo "--- the pane:" >&2; cat "$WORK/pane" >&2; fi
  for f in status err; do
    [ -s "$WORK/$f" ] && { echo "--- $f:" >&2; cat "$WORK/$f" >&2; }
  done
  exit 1
}

# drive COMMAND...: a tool that fails is reported as that, never as a fault of the game.
drive() {
  "$@" || fail "$1 failed (status $?): $*"
}

# start_game COLUMNS ROWS [ARGS...]: the game in a fresh pane with no display, as a
# terminal with 24-bit colour; its exit status lands in $WORK/status, its standard error
# in $WORK/err, and the pane stays to be read after the end. The pane's modes before and
# after the game are in $WORK/modes.before and .after. With COMMAND set, that runs in
# place of the game (and the game's arguments follow it).
start_game() {
  local columns=$1 rows=$2
  shift 2
  local command="${COMMAND:-env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TERM=tmux-256color COLORTERM=truecolor $(printf %q "$GAME")}"
  for a in "$@"; do command+=" $(printf %q "$a")"; done
  cat >"$WORK/run.sh" <<RUN
stty -g >"$WORK/modes.before"
echo \$\$ >"$WORK/shell.pid"
$command 2>"$WORK/err"
echo \$? >"$WORK/status.tmp"
stty -g >"$WORK/modes.after"
mv "$WORK/status.tmp" "$WORK/status"
exec sleep 600
RUN
  drive tmux_ new-session -d -x "$columns" -y "$rows" "bash $WORK/run.sh"
}

# game_pid: the game's process id, the pane's shell's child.
game_pid() {
  local shell
  shell=$(cat "$WORK/shell.pid")
  pgrep -P "$shell" | head -1
}

# capture: the pane's text (with -e, its colours too) in $WORK/pane.
capture() {
  drive tmux_ capture-pane -p "$@" >"$WORK/pane"
}

# wait_for TEXT [SECONDS]: until the pane shows TEXT (a fixed string).
wait_for() {
  local text=$1 limit=${2:-15}
  local deadline=$((SECONDS + limit))
  while :; do
    capture
    grep -qF -- "$text" "$WORK/pane" && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "the pane never showed '$text' in $limit s"
    sleep 0.05
  done
}

# wait_gone TEXT [SECONDS]: until the pane no longer shows TEXT.
wait_gone() {
  local text=$1 limit=${2:-15}
  local deadline=$((SECONDS + limit))
  while :; do
    capture
    grep -qF -- "$text" "$WORK/pane" || return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "the pane still showed '$text' after $limit s"
    sleep 0.05
  done
}

# wait_exit STATUS [SECONDS]: until the game has ended with STATUS.
wait_exit() {
  local want=$1 limit=${2:-15}
  local deadline=$((SECONDS + limit))
  until [ -f "$WORK/status" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { capture; fail "the game did not end in $limit s"; }
    sleep 0.05
  done
  [ "$(cat "$WORK/status")" = "$want" ] || fail "exit status $(cat "$WORK/status"), not $want"
}

# modes_back: the terminal's modes after the game are those before it.
modes_back() {
  [ "$(cat "$WORK/modes.after")" = "$(cat "$WORK/modes.before")" ] ||
    fail "the terminal's modes were not put back: $(cat "$WORK/modes.before") then $(cat "$WORK/modes.after")"
}

keys() {
  drive tmux_ send-keys "$@"
}

# to_name_prompt: past the title (which it checks) to the name prompt.
to_name_prompt() {
  wait_for "Quorvane"
  wait_for "RP Rating: 6+"
  wait_for "What is your name?" 10
}

# any_key_to_end: at "Hit any key to return to system", a key ends the game. The game
# takes no key for its first quarter second (a key still bouncing): the key is pressed
# again until the game has ended, for at most 10 s.
any_key_to_end() {
  local deadline=$((SECONDS + 10))
  until [ -f "$WORK/status" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { capture; fail "no key ended the game in 10 s"; }
    keys x
    sleep 0.1
  done
}
