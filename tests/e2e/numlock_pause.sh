# Ctrl+Num Lock through the real window: it is the pause key (the key after it ends the
# pause and is swallowed), and Num Lock is as it was before it, off and on, read from
# the X server's keyboard state.
source "$(dirname "$0")/lib.sh"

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

# pause_and_type KEYS LINE STATE: the pause key, then KEYS (the first ends the pause and is
# swallowed) and Enter; the entry's line reads LINE and Num Lock is still STATE.
pause_and_type() {
  drive xdotool key ctrl+Num_Lock
  drive xdotool type --delay 40 "$1"
  drive xdotool key Return
  wait_output "$2" 10
  [ "$(num_lock)" = "$3" ] || fail "Ctrl+Num Lock did not leave Num Lock $3"
}

start_game
wait_window
[ "$(num_lock)" = off ] || fail "Num Lock was on at the start"
# At the name prompt: A, the pause key, b (ends the pause, swallowed), c.
drive xdotool type --delay 40 "A"
pause_and_type bc "What is your name? Ac" off
wait_output "Press any key to continue" 10
drive xdotool key space
wait_output ", ?" 10
# Num Lock itself still switches; then the pause key once more.
drive xdotool key Num_Lock
[ "$(num_lock)" = on ] || fail "this X server's Num Lock does not switch"
pause_and_type 12 "What does ?=? 2" on
kill -TERM "$GAME_PID"
wait_exit 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
echo "ok: Ctrl+Num Lock paused the game and left Num Lock off, then on, status 0"
