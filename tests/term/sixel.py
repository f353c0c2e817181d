"""--sixel in a terminal that says it has sixel graphics (attribute 4) and no kitty
keyboard protocol: the screens come as sixel pictures, none at a prompt once drawn; the
keys are a plain terminal's. Usage: sixel.py GAME"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import *  # noqa: E402,F403
import pty_terminal as term  # noqa: E402

start(sys.argv[1], "xterm", "--sixel")
at = wait_for(b"\x1b[c")
send(b"\x1b[?62;4;22c")  # sixel, and no answer to the kitty query
at = wait_for(b"\x1bPq", 5, at)
at = wait_for(b"\x1b\\", 5, at)
if term.seen.find(b"RP Rating") >= 0:
    fail("the title came as text, not as a picture")
# The name prompt: its picture comes after the title's 5 s; then nothing at all.
at = wait_for(b"\x1bPq", 20, at)
at = wait_for(b"\x1b\\", 5, at)
read_for(1.0)
quiet = term.seen[at:]
if quiet:
    fail("%d bytes at the prompt after its picture" % len(quiet))
send(b"\x03")  # Ctrl+C: the break key in a plain terminal
at = wait_for(b"\x1bPq", 5, at)
status = key_until_end(b"x")
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    fail("the game ended with %r" % status)
if term.seen.rfind(b"\x1b[?1049l") < term.seen.rfind(b"\x1bPq"):
    fail("the alternate screen was not left after the last picture")
print("ok: sixel pictures, nothing at the prompt, break, status 0")
