"""The game in a terminal that has the kitty keyboard protocol: a pseudo-terminal of this
script's that answers the protocol's query as such a terminal does and sends keys as it
sends them (presses and releases, Ctrl+Pause apart from Ctrl+C). Usage: kitty.py GAME"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

game = sys.argv[1]
pid, fd = pty.fork()
if pid == 0:
    os.environ.pop("DISPLAY", None)
    os.environ["TERM"] = "xterm-kitty"
    os.execv(game, [game, "--terminal"])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 32, 100, 0, 0))
seen = b""


def fail(why):
    sys.stderr.write("FAIL: %s\n--- the output's end:\n%r\n" % (why, seen[-1500:]))
    try:
        os.kill(pid, 9)
    except OSError:
        pass
    sys.exit(1)


def read_for(seconds):
    global seen
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            return
        try:
            data = os.read(fd, 65536)
        except OSError:
            return
        if not data:
            return
        seen += data


def wait_for(text, seconds=15, start=0):
    end = time.monotonic() + seconds
    while seen.find(text, start) < 0:
        if time.monotonic() >= end:
            fail("no %r in %d s" % (text, seconds))
        read_for(0.05)
    return seen.find(text, start) + len(text)


def send(data):
    os.write(fd, data)


def press(code, mods=1, text=None):
    """A key's press and release as the protocol sends them."""
    field = ";%d" % mods + (";%d" % text if text else "")
    send(b"\x1b[%d%su" % (code, field.encode()) + b"\x1b[%d;%d:3u" % (code, mods))


# The query, answered as a terminal with the protocol answers it, then the attributes.
at = wait_for(b"\x1b[?u")
wait_for(b"\x1b[c", 5, at - 4)
send(b"\x1b[?0u\x1b[?62;22c")
at = wait_for(b"\x1b[>31u")
at = wait_for(b"What is your name?", 15, at)
for ch in b"vu":
    press(ch, 1, ch)
send(b"\x1b[113;1;113u")  # q, held...
send(b"\x1b[113;1:3u")  # ...and let go
press(13)  # Enter: the skip name
at = wait_for("\u2824".encode(), 5, at)  # the trail, in braille
# Pause: the title says so; any key goes on.
press(57362)
at = wait_for(b"Quorvane (paused", 5, at)
press(57441)  # Shift alone: a modifier does not end a pause
read_for(0.3)
if seen.find(b"\x1b]2;Quorvane\x07", at) >= 0:
    fail("a modifier alone ended the pause")
press(120, 1, 120)
at = wait_for(b"\x1b]2;Quorvane\x07", 5, at)
# Ctrl+C is an ordinary key here; Ctrl+Pause is the break key.
press(99, 5)
read_for(0.3)
if seen.find(b"*Break*", at) >= 0:
    fail("Ctrl+C broke the game where the kitty protocol tells keys apart")
press(57362, 5)
at = wait_for(b"*Break*", 5, at)
at = wait_for(b"Hit any key to return to system", 5, at)
end = time.monotonic() + 10
status = None
while status is None and time.monotonic() < end:
    press(120, 1, 120)  # the game takes no key for its first quarter second
    read_for(0.1)
    done, code = os.waitpid(pid, os.WNOHANG)
    if done:
        status = code
if status is None:
    fail("no key ended the game")
read_for(0.2)
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    fail("the game ended with %r" % status)
if seen.find(b"\x1b[<u", at) < 0:
    fail("the protocol's flags were not popped at the end")
if seen.rfind(b"\x1b[?1049l") < seen.rfind(b"Hit any key"):
    fail("the alternate screen was not left after the last picture")
print("ok: kitty protocol taken; Pause, Ctrl+C as a key, Ctrl+Pause as the break key; flags popped")
