# Shared steps of the end-to-end cases: each case runs inside its own Xvfb (see run.sh),
# starts the real game, drives it with xdotool and checks how it ends.
set -euo pipefail

GAME=${GAME:?path of build/quorvane}
WORK=$(mktemp -d)
trap 'kill "${GAME_PID:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT

fail() {
  [ -f "$WORK/shot.png" ] && cp "$WORK/shot.png" "${TMPDIR:-/tmp}/quorvane-e2e-failed.png"
  echo "FAIL: $*" >&2
  [ -f "$WORK/out" ] && { echo "--- standard output:" >&2; cat "$WORK/out" >&2; }
  [ -f "$WORK/err" ] && { echo "--- standard error:" >&2; cat "$WORK/err" >&2; }
  exit 1
}

# start_game [redirections are the caller's]: the game with output to $WORK/out.
start_game() {
  "$GAME" >"$WORK/out" 2>"$WORK/err" </dev/null &
  GAME_PID=$!
}

# wait_window: waits for the game's window and gives it the keyboard focus.
wait_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window came"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named Quorvane"
  WINDOW=$id
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
  sleep 0.3
}

# wait_output TEXT SECONDS: waits until standard output holds the text.
wait_output() {
  local text=$1 limit=${2:-20}
  for _ in $(seq $((limit * 10))); do
    grep -qF -- "$text" "$WORK/out" 2>/dev/null && return 0
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  grep -qF -- "$text" "$WORK/out" 2>/dev/null || fail "no \"$text\" on standard output"
}

# wait_exit SECONDS: waits for the game to end; sets STATUS.
wait_exit() {
  local limit=${1:-20}
  for _ in $(seq $((limit * 10))); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end within $limit s"
  set +e
  wait "$GAME_PID"
  STATUS=$?
  set -e
  GAME_PID=""
}

# pixel X Y: the colour of a screen pixel of the root window, as "R,G,B".
pixel() {
  convert "$WORK/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}

screenshot() { import -window root "$WORK/shot.png"; }
