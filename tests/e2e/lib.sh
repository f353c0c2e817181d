# Shared steps of the end-to-end cases: each case runs inside its own Xvfb (see run.sh),
# starts the real game, drives it with xdotool and checks how it ends.
set -euo pipefail
# xdotool reads its text in the locale's encoding: UTF-8 whatever the caller has set.
export LC_ALL=C.UTF-8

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

# drive TOOL ARGS...: runs a tool that acts on the game or looks at the screen (xdotool,
# import, convert). A tool that fails is reported as that, never as a fault of the game.
drive() {
  "$@" || fail "$1 failed (status $?): $*"
}

# find_windows [--onlyvisible]: sets WINDOWS to the ids of the windows named Quorvane, one
# a line. Finding none is an answer; a search that cannot run at all is a failed tool.
find_windows() {
  local status=0
  WINDOWS=$(xdotool search "$@" --name '^Quorvane$' 2>"$WORK/xdotool.err") || status=$?
  if [ "$status" -ne 0 ] && [ -s "$WORK/xdotool.err" ]; then
    fail "xdotool search failed (status $status): $(cat "$WORK/xdotool.err")"
  fi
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
    find_windows --onlyvisible
    id=${WINDOWS%%$'\n'*}
    [ -n "$id" ] && break
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      local status=0
      wait "$GAME_PID" || status=$?
      fail "the game ended (status $status) before its window came"
    fi
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named Quorvane"
  WINDOW=$id
  # Keys typed from now on reach the game: the host keeps those that come before its
  # game thread is there.
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null && return
  drive xdotool windowfocus "$WINDOW"
  wait_until 5 "the window's focus" has_focus
}

# has_focus: the X server gives the keyboard's focus to the game's window.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WINDOW" ]; }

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
  if kill -0 "$GAME_PID" 2>/dev/null; then
    # How late it was, for the report: a slow end and one that never comes differ.
    local late=""
    for tenth in $(seq 100); do
      kill -0 "$GAME_PID" 2>/dev/null || { late=" (it ended $((tenth / 10)).$((tenth % 10)) s later)"; break; }
      sleep 0.1
    done
    fail "the game did not end within $limit s${late:- (nor 10 s later)}"
  fi
  set +e
  wait "$GAME_PID"
  STATUS=$?
  set -e
  GAME_PID=""
}

# pixel X Y: the colour of a screen pixel of the root window, as "R,G,B".
pixel() {
  drive convert "$WORK/shot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}

screenshot() { drive import -window root "$WORK/shot.png"; }

# name_prompt_shown: the screen shows the name prompt: the white of "What is your name?" at
# the top left of the 640x480 picture, shown at twice its size (the title has no white).
name_prompt_shown() {
  colour_count '#FFFFFF' 288x32+0+0
  [ "$COUNT" -ge 100 ]
}
# wait_name_prompt: waits until the screen shows the name prompt.
wait_name_prompt() { wait_until 10 "the name prompt" name_prompt_shown; }

# to_name_prompt: the game started, its title cut short by a key that types nothing, and
# the name prompt on the screen.
to_name_prompt() {
  start_game
  wait_window
  wait_output "Made by the Quorvane team" 20
  drive xdotool key Shift_L
  wait_name_prompt
}

# shot NAME: a screenshot kept as NAME; same A B: the two shots are alike to the pixel.
shot() { drive import -window root "$WORK/$1.png"; }
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = 0 ]; }
# settle_on SECONDS SHOT...: waits up to SECONDS for the screen to show one of the shots.
settle_on() {
  local limit=$1 name
  shift
  for _ in $(seq $((limit * 4))); do
    shot after
    for name in "$@"; do same "$name" after && return 0; done
    sleep 0.25
  done
  return 1
}

# --- Added for the fault cases.

# start_game_io INPUT OUTPUT: the game with standard input from INPUT and standard
# output to OUTPUT (default $WORK/out); "closed" leaves that descriptor closed.
start_game_io() {
  local input=$1 output=${2:-$WORK/out}
  (
    if [ "$input" = closed ]; then exec 0<&-; else exec 0<"$input"; fi
    if [ "$output" = closed ]; then exec 1>&-; else exec 1>"$output"; fi
    exec "$GAME" 2>"$WORK/err"
  ) &
  GAME_PID=$!
}

# start_game_piped COMMAND...: the game with standard output piped into COMMAND, whose
# own output goes to $WORK/out. GAME_PID is a shell that ends with the game's status.
start_game_piped() {
  (
    set +o pipefail
    "$GAME" 2>"$WORK/err" </dev/null | "$@" >"$WORK/out"
    exit "${PIPESTATUS[0]}"
  ) &
  GAME_PID=$!
}

# close_window ID: asks the window to close the way a window manager does, with a
# WM_DELETE_WINDOW client message.
close_window() {
  python3 - "$1" <<<"$CLOSE_REQUEST" || fail "could not send the close request"
}
# The close request in Python; with "wait" after the window, it connects first and sends
# once the windows' numbers come on its descriptor 3.
CLOSE_REQUEST=$(cat <<'PY'
import ctypes, sys, os
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
protocols = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
delete = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
windows = [sys.argv[1]]
if sys.argv[2:] == ["wait"]:
    windows = os.read(3, 4096).split()
    if not windows:
        sys.exit(3)
for window in windows:
    e = ClientMessage()
    e.type = 33  # ClientMessage
    e.window = int(window, 0)
    e.message_type = protocols
    e.format = 32
    e.data[0] = delete
    e.data[1] = 0  # CurrentTime
    x.XSendEvent(d, e.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
)

# prepare_close ID, then send_close: the same close request, from a helper connected to
# the display beforehand, so that the request goes the moment it is wanted.
prepare_close() {
  mkfifo "$WORK/close"
  python3 - "$1" wait 3<"$WORK/close" <<<"$CLOSE_REQUEST" &
  CLOSER_PID=$!
  exec 8>"$WORK/close"
}
send_close() {
  # The windows named Quorvane now: under Wine the one first seen may have been replaced
  # since (full screen), and a request to a window that is gone is lost.
  find_windows --onlyvisible
  [ -n "$WINDOWS" ] || WINDOWS=$WINDOW
  echo $WINDOWS >&8
  exec 8>&-
  wait "$CLOSER_PID" || fail "could not send the close request"
}

# destroy_window ID: destroys the window from another client, as a stray tool can.
destroy_window() {
  python3 - "$1" <<'PY' || fail "could not destroy the window"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
x.XDestroyWindow(d, int(sys.argv[1], 0))
x.XSync(d, 0)
x.XCloseDisplay(d)
PY
}

# window_gone: true when no window named Quorvane is left.
window_gone() {
  find_windows
  [ -z "$WINDOWS" ]
}

# entry_of PROMPT: the entry that follows "PROMPT? " on its line of standard output.
entry_of() {
  local line
  line=$(grep -m 1 -F -- "$1? " "$WORK/out" || true)
  printf '%s' "${line#*"$1? "}"
}

# skip_name_to_the_end: types the skip name in the window and waits for the trail to end
# the program by itself, with status 0 and no complaint on standard error.
skip_name_to_the_end() {
  drive xdotool type --delay 20 "vuq"
  drive xdotool key Return
  wait_exit 20
  [ "$STATUS" -eq 0 ] || fail "status $STATUS"
  if grep -q "^quorvane:" "$WORK/err"; then fail "the game complained on standard error"; fi
}

# break_and_expect_break: presses Ctrl+Break in the window; the game ends within 3 s with
# status 0, "*Break*" on standard output and no complaint on standard error.
break_and_expect_break() {
  drive xdotool key ctrl+Pause
  wait_exit 3
  [ "$STATUS" -eq 0 ] || fail "status $STATUS"
  grep -qF "*Break*" "$WORK/out" || fail "no *Break* on standard output"
  if grep -q "^quorvane:" "$WORK/err"; then fail "the game complained on standard error"; fi
}

# num_lock: "on" or "off", the X server's locked Num Lock modifier.
num_lock() {
  python3 - <<'PY' || fail "could not read the keyboard's lock state"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XkbKeysymToModifiers.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
class State(ctypes.Structure):
    _fields_ = [("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte),
                ("base_group", ctypes.c_ushort), ("latched_group", ctypes.c_ushort),
                ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte),
                ("latched_mods", ctypes.c_ubyte), ("locked_mods", ctypes.c_ubyte),
                ("compat_state", ctypes.c_ubyte), ("grab_mods", ctypes.c_ubyte),
                ("compat_grab_mods", ctypes.c_ubyte), ("lookup_mods", ctypes.c_ubyte),
                ("compat_lookup_mods", ctypes.c_ubyte), ("ptr_buttons", ctypes.c_ushort)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
mask = x.XkbKeysymToModifiers(display, 0xFF7F)  # XK_Num_Lock
state = State()
if mask == 0 or x.XkbGetState(display, 0x100, ctypes.byref(state)) != 0:  # XkbUseCoreKbd
    sys.exit(1)
print("on" if state.locked_mods & mask else "off")
PY
}

# wait_until SECONDS WHAT COMMAND...: runs the command every tenth of a second until it
# succeeds; fails with "WHAT did not happen" after the time, or when the game has ended.
wait_until() {
  local limit=$1 what=$2
  shift 2
  for _ in $(seq $((limit * 10))); do
    "$@" && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before $what"
    sleep 0.1
  done
  "$@" || fail "$what did not happen within $limit s"
}

# colour_count COLOUR GEOMETRY: screenshots the screen and sets COUNT to the number of
# pixels of COLOUR (as #RRGGBB) in the box GEOMETRY (WxH+X+Y).
colour_count() {
  screenshot
  drive convert "$WORK/shot.png" -crop "$2" +repage "$WORK/box.txt"
  COUNT=$(grep -c "$1" "$WORK/box.txt" || true)
}

# --- Added for the Windows cases that start the game as a player does (through start, a
# shortcut or a .cmd), with no output of the game's to read.

# wait_title: waits for the game's window and for the title's light-green letters on it.
wait_title() {
  local id=""
  for _ in $(seq 200); do
    find_windows --onlyvisible
    id=${WINDOWS%%$'\n'*}
    if [ -n "$id" ]; then
      screenshot
      convert "$WORK/shot.png" -format %c histogram:info:- 2>/dev/null | grep -qi '#55FF55' &&
        { WINDOW=$id; return 0; }
    fi
    sleep 0.1
  done
  fail "no title on the screen"
}

# wait_game_gone PATTERN: waits until no process whose command line matches PATTERN is left.
wait_game_gone() {
  for _ in $(seq 100); do
    pgrep -f "$1" >/dev/null || return 0
    sleep 0.1
  done
  fail "the game's process stayed after its end: $(pgrep -af "$1")"
}
