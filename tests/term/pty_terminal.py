"""A pseudo-terminal that plays the part of a terminal for the terminal's cases."""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

pid = fd = None
seen = b""


def start(game, term, *args):
    """The game in a pseudo-terminal of 100x32, with no display."""
    global pid, fd
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.pop("DISPLAY", None)
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ["TERM"] = term
        os.execv(game, [game] + list(args))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 32, 100, 0, 0))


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




def key_until_end(key):
    """At "Hit any key": the game takes no key for its first quarter second, so the key
    is sent again until the game has ended (10 s at most); its exit status."""
    end = time.monotonic() + 10
    while time.monotonic() < end:
        send(key)
        read_for(0.1)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            read_for(0.2)
            return code
    fail("no key ended the game")
