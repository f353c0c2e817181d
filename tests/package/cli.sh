#!/usr/bin/env bash
# cli.sh QUORVANE: the program's answers to --help, --version and anything else, with no
# display at all: none of them may open a window.
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
failed=0

# check ARGUMENTS STATUS STDOUT_PATTERN STDERR_PATTERN: one run of the program; each pattern
# is an extended regular expression the whole output must match ("" for no output).
check() {
  local -a args
  read -r -a args <<<"$1"
  set +e
  timeout 10 "$game" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
  local status=$?
  set -e
  local out err
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  if [ "$status" -ne "$2" ] || ! [[ $out =~ ^$3$ ]] || ! [[ $err =~ ^$4$ ]]; then
    echo "FAIL: quorvane $1: status $status (want $2)" >&2
    echo "--- standard output:" >&2; cat "$work/out" >&2
    echo "--- standard error:" >&2; cat "$work/err" >&2
    failed=1
  fi
}

nl=$'\n'
help="Usage: quorvane \[--arrow-keys\] \[--sound-guide\] \[--terminal\] \[--sixel\]${nl} +quorvane --help \| --version${nl}${nl}Quorvane is a small educational game: .*${nl} +--arrow-keys +the cursor arrows steer .*${nl} +--sound-guide +the light trail by ear: .*${nl} +--terminal +play in this terminal.*${nl}See the manual page quorvane\(6\)\."
bad="quorvane: unexpected argument '%s': the game's options are --arrow-keys, --sound-guide, --terminal and --sixel \(try --help\)"
check "--help" 0 "$help" ""
check "--version" 0 "quorvane [0-9]+\.[0-9]+\.[0-9]+" ""
# The option plays: with no display here, that is the no-display line and status 1.
for options in "--arrow-keys" "--sound-guide" "--arrow-keys --sound-guide" "--sound-guide --arrow-keys"; do
  check "$options" 1 "" "quorvane: no usable display \(.*\); .*"
done
# In a terminal only, and here the output is a file: one line, status 2.
for options in "--terminal" "--arrow-keys --terminal" "--sixel" "--terminal --sixel"; do
  check "$options" 2 "" "quorvane: --terminal needs standard input and output to be a terminal"
done
# shellcheck disable=SC2059
for case in "-h|-h" "--verbose|--verbose" "help|help" "--help --version|--version" \
            "--version x|x" "--|--" "--arrow-keys x|x" "--arrow-keys --arrow-keys|--arrow-keys" \
            "--help --arrow-keys|--arrow-keys" "--arrow-keys --help|--help" "--arrow|--arrow" \
            "--sound-guide --sound-guide|--sound-guide" "--sound-guide x|x" \
            "--arrow-keys --sound-guide --arrow-keys|--arrow-keys" "--version --sound-guide|--sound-guide" \
            "--sound-guide --version|--version" "--sound|--sound" \
            "--terminal --terminal|--terminal" "--terminal x|x" "--help --terminal|--terminal" \
            "--sixel --sixel|--sixel"; do
  check "${case%%|*}" 2 "" "$(printf "$bad" "${case#*|}")"
done
# An empty argument is an argument too.
set +e
"$game" "" >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 2 ] && grep -qx "quorvane: unexpected argument '': .*" "$work/err" ||
  { echo "FAIL: an empty argument gave status $status" >&2; failed=1; }
# The help text cannot be written: one line, status 1.
set +e
"$game" --help >/dev/full 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "cannot write" "$work/err" ||
  { echo "FAIL: --help into a full disk gave status $status" >&2; cat "$work/err" >&2; failed=1; }
exit "$failed"
