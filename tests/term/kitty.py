"""The game in a terminal that has the kitty keyboard protocol: a pseudo-terminal of this
script's that answers the protocol's query as such a terminal does and sends keys as it
sends them (presses and releases, Ctrl+Pause apart from Ctrl+C). Usage: kitty.py GAME"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import *  # noqa: E402,F403
import pty_terminal as term  # noqa: E402

start(sys.argv[1], "xterm-kitty", "--terminal")


# The query, answered as a terminal with the protocol answers it, then the attributes.
at = wait_for(b"\x1b[?u")
wait_for(b"\x1b[c", 5, at - 4)
send(b"\x1b[?0u\x1b[?62;22c")
at = wait_for(b"\x1b[>31u")
at = wait_for(b"What is your name?", 15, at)
for ch in b"Ann":
    press(ch | 0x20, 2 if ch < 0x60 else 1, ch)  # A with Shift, its text A
send(b"\x1b[13u")  # Enter, held...
send(b"\x1b[13;1:3u")  # ...and let go
at = wait_for(b"Press any key to continue", 10, at)
# Ctrl+C is an ordinary key here: it ends the key wait as any key does.
press(99, 5)
at = wait_for(b"What does ?=", 10, at)
if term.seen.find(b"*Break*") >= 0:
    fail("Ctrl+C broke the game where the kitty protocol tells keys apart")
# Pause: the title says so; a modifier alone does not end it, a key does.
press(57362)
at = wait_for(b"Quorvane (paused", 5, at)
press(57441)  # Shift alone
read_for(0.3)
if term.seen.find(b"\x1b]2;Quorvane\x07", at) >= 0:
    fail("a modifier alone ended the pause")
send(b"\x1b[57419u\x1b[57419;1:3u")  # keypad 8, Num Lock off, as the protocol sends it
at = wait_for(b"\x1b]2;Quorvane\x07", 5, at)
# Ctrl+Pause is the break key.
press(57362, 5)
at = wait_for(b"*Break*", 5, at)
at = wait_for(b"Hit any key to return to system", 5, at)
status = key_until_end(b"\x1b[120;1;120u\x1b[120;1:3u")
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    fail("the game ended with %r" % status)
# The terminal keeps the flags for each screen: they are pushed once on the alternate
# screen and popped before leaving it, so the main screen's stay as they were.
pushed = term.seen.find(b"\x1b[>31u")
if term.seen.count(b"\x1b[>31u") != 1 or pushed < term.seen.find(b"\x1b[?1049h"):
    fail("the flags were not pushed once, on the alternate screen")
popped = term.seen.find(b"\x1b[<u", at)
if popped < 0 or popped > term.seen.rfind(b"\x1b[?1049l"):
    fail("the protocol's flags were not popped before leaving the alternate screen")
if term.seen.rfind(b"\x1b[?1049l") < term.seen.rfind(b"Hit any key"):
    fail("the alternate screen was not left after the last picture")
print("ok: kitty protocol taken; Ctrl+C a key, Pause, Ctrl+Pause the break key; flags popped")
