"""Answers the eight puzzles of the quiz from the game's standard output, typing with xdotool.

Level 3's answers are typed as a person writes them: a / d^3 to seven significant
digits, not the game's stored value, which is rounded at each division.

Exits 0 when all eight were answered, 3 when the game did not let the quiz be finished,
and 2 when xdotool failed: a tool that failed is never reported as a fault of the game.
"""
import decimal
import struct
import subprocess
import sys
import time


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def fourth_term(level, a, second):
    # Each term is rounded to single precision as the game stores it.
    # Only the level's own formula: a level 1 sequence may have a second term of 0.
    step = {1: lambda: a - second, 2: lambda: second - a, 3: lambda: round(a / second),
            4: lambda: second / a}[level]()
    t = a
    for _ in range(3):
        t = single({1: t - step, 2: t + step, 3: t / step, 4: t * step}[level])
    return t


def as_written(a, d):
    exact = decimal.Decimal(int(a)) / decimal.Decimal(int(d) ** 3)
    context = decimal.Context(prec=7, rounding=decimal.ROUND_HALF_UP)
    return "{:f}".format(context.plus(exact).normalize())


def main(path):
    answered = 0
    deadline = time.time() + 120
    while answered < 8 and time.time() < deadline:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if sum(1 for line in lines if line == "Password Accepted!") < answered:
            return 3
        sequences = [i for i, line in enumerate(lines) if line.endswith(", ?")]
        if len(sequences) > answered:
            i = sequences[answered]
            titles = [line for line in lines[:i] if line.startswith("Bypass security ")]
            level = int(titles[-1][len("Bypass security ")])
            terms = [float(t) for t in lines[i][:-3].replace(",", " ").split()]
            if level == 3:
                typed = as_written(terms[0], round(terms[0] / terms[1]))
            else:
                typed = "%.9g" % fourth_term(level, terms[0], terms[1])
            for command in (["xdotool", "type", "--delay", "30", "--", typed],
                            ["xdotool", "key", "Return"]):
                status = subprocess.run(command).returncode
                if status != 0:
                    print("quiz player: %s failed (status %d)" % (" ".join(command), status),
                          file=sys.stderr)
                    return 2
            answered += 1
        time.sleep(0.1)
    return 0 if answered == 8 else 3


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
