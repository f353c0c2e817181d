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
echo "installed files: ok"
