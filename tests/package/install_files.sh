#!/usr/bin/env bash
# install_files.sh BUILD: `cmake --install` of a build into a staging folder puts exactly the
# game's files in the standard places, and each passes its own validator.
set -euo pipefail
export LC_ALL=C.UTF-8
build=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=check-installed.sh
source "$(dirname "$0")/check-installed.sh"

DESTDIR="$WORK/root" cmake --install "$build" --prefix /usr >"$WORK/install.log" ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
diff -u <(installed_files | sort) <(cd "$WORK/root/usr" && find . -type f -printf '%P\n' | sort) ||
  fail "cmake --install installed other files than the game's"
check_installed "$WORK/root/usr"
# The entry's check fails on a hint alone: two main categories, as the entry once had.
sed 's/^Categories=.*/Categories=Game;Education;Math;/' \
  "$WORK/root/usr/share/applications/quorvane.desktop" >"$WORK/two-menus.desktop"
if (check_desktop_entry "$WORK/two-menus.desktop") 2>"$WORK/two-menus.err"; then
  fail "an entry with two main categories passed the check"
fi
grep -q "more than one main category" "$WORK/two-menus.err" ||
  fail "the two-menu entry failed for another reason: $(cat "$WORK/two-menus.err")"
echo "installed files: ok"
