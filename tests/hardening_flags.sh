#!/usr/bin/env bash
# hardening_flags.sh BUILD_DIR: every file of the game, the console and the hosts in the
# program is compiled with stack-clash protection and, on x86, control-flow protection.
# Read from the compile commands, since hardening-check cannot tell either from the
# program here (see the README). A debugging build carries neither: skipped (77).
set -euo pipefail
build=$1
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "FAIL: no $commands" >&2; exit 1; }
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$build_type" = Debug ]; then
  echo "skipped: a Debug build"
  exit 77
fi
wanted=(-fstack-clash-protection)
case "$(uname -m)" in x86_64 | i?86) wanted+=(-fcf-protection) ;; esac
python3 - "$commands" "${wanted[@]}" <<'PY'
import json, sys
commands = json.load(open(sys.argv[1]))
wanted = sys.argv[2:]
ours = [c for c in commands
        if any(f"/{part}/" in c["file"] for part in ("game", "console", "host", "pc"))
        or c["file"].endswith("/main.cpp")]
checked = 0
bad = []
for c in ours:
    if "/host/web/" in c["file"] or "/tests/" in c["file"]:
        continue
    words = c.get("command", " ".join(c.get("arguments", []))).split()
    missing = [flag for flag in wanted if flag not in words]
    if missing:
        bad.append(f'{c["file"]}: no {" ".join(missing)}')
    checked += 1
if checked < 20:
    sys.exit(f"FAIL: only {checked} of the game's files in the compile commands")
if bad:
    sys.exit("FAIL:\n" + "\n".join(bad))
print(f"ok: {checked} files compiled with {' '.join(wanted)}")
PY
