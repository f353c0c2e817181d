#!/usr/bin/env bash
# deb.sh PACKAGE.deb: the Debian package as a user meets it. Lintian finds no error in it;
# on a fresh minimal Debian 12 root, `apt-get install ./quorvane_*.deb` pulls in what it
# needs, `quorvane` is then on an ordinary user's path, answers --help and --version, and
# shows its title on an X display; its installed files pass their validators; and purging
# it leaves the root's file list as it was before.
#
# Needs root, debootstrap and the network: the root is made from the Debian mirror this
# machine's apt uses.
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
started=$SECONDS
WORK=$(mktemp -d)
root=$WORK/root

# A debootstrap that failed half-way can leave /proc or /sys mounted in the root: nothing
# may stay mounted there when it is deleted.
unmount_root() {
  local mount
  for mount in $(findmnt -rn -o TARGET | grep "^$root/" | sort -r || true); do
    umount "$mount" || umount -l "$mount" || true
  done
}
cleanup() {
  unmount_root
  if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "deb.sh: $root still has mounts; not deleting $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { printf '=== %s (%d s)\n' "$*" $((SECONDS - started)); }
# shellcheck source=check-installed.sh
source "$here/check-installed.sh"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
# as_player COMMAND: a login shell of an ordinary user in the root, as a desktop starts one.
as_player() { in_root su - player -c "$1"; }
# The file list of the root, leaving out what changes by itself: apt's and dpkg's own
# caches, logs and backups.
file_list() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/cache/apt -o -path ./var/lib/apt -o -path ./var/log -o -path ./var/cache/debconf \
    -o -path './var/lib/dpkg/*-old' -o -path ./var/lib/dpkg/triggers \
    -o -path ./var/lib/dpkg/statoverride \) -prune -o -print | sort)
}

step "lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors in $(basename "$deb")"

step "a fresh Debian 12 root"
# The Debian archives apt uses here, each with its suite: bookworm, its updates and security.
mapfile -t archives < <(apt-cache policy | awk '
  $1 ~ /^[0-9]+$/ && $2 ~ /^(https?|file):/ { url = $2; split($3, s, "/"); suite = s[1]; next }
  /release / && /o=Debian,/ && /n=bookworm/ && /c=main/ && url != "" { print url " " suite; url = "" }')
mirror=""
for archive in "${archives[@]}"; do
  [ "${archive#* }" = bookworm ] && mirror=${archive% *}
done
[ -n "$mirror" ] || fail "apt here uses no Debian 12 (bookworm) mirror"
# The base system's packages are kept beside the package between runs, so a run fetches
# only what changed on the mirror; a fetch the network cut short is taken up once more
# where it stopped (the root is made anew, from what was fetched).
cache=$(dirname "$deb")/debootstrap-cache
mkdir -p "$cache"
make_root() {
  debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" \
    >"$WORK/debootstrap.log" 2>&1
}
if ! make_root; then
  if grep -q "Couldn't download\|Failed getting release" "$WORK/debootstrap.log"; then
    tail -n 3 "$WORK/debootstrap.log" >&2
    echo "deb.sh: a download failed; once more, with what was fetched" >&2
    unmount_root
    rm -rf "$root"
    make_root
  else
    false
  fi || { tail -n 20 "$WORK/debootstrap.log" >&2; fail "debootstrap could not make the root from $mirror"; }
fi
printf 'deb %s main\n' "${archives[@]}" >"$root/etc/apt/sources.list"
in_root apt-get update -qq || fail "apt-get update failed in the root"
in_root useradd --create-home --shell /bin/bash player || fail "useradd failed in the root"
before=$(file_list)

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./tmp/$(basename "$deb")" \
  </dev/null >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; fail "apt-get install failed"; }
rm "$root/tmp/$(basename "$deb")"
in_root dpkg-query -W -f='${Status}\n' quorvane | grep -qx "install ok installed" ||
  fail "quorvane is not installed"
# The package's own files (its folders may be shared with other packages).
mapfile -t package_files < <(in_root dpkg -L quorvane | while read -r f; do
  [ -d "$root$f" ] || echo "$f"
done)
[ ${#package_files[@]} -eq "$(installed_files | wc -l)" ] || fail "dpkg -L lists other files than the game's"

step "quorvane on the player's path"
[ "$(as_player 'command -v quorvane')" = /usr/games/quorvane ] ||
  fail "quorvane is not on an ordinary user's path"
version=$(dpkg-deb -f "$deb" Version)
[ "$(as_player 'quorvane --version')" = "quorvane ${version%-*}" ] || fail "quorvane --version"
as_player 'quorvane --help' | grep -q '^Usage: quorvane' || fail "quorvane --help"
set +e
as_player 'quorvane --bad' 2>/dev/null
status=$?
set -e
[ "$status" -eq 2 ] || fail "a bad argument exited with $status, not 2"
check_installed "$root/usr"

step "the title on an X display"
# The root shares this machine's abstract X socket, so a display started here reaches the
# game started in the root. The game runs only with the libraries the package pulled in.
bash "$here/../with-xvfb.sh" 1024x768 bash -c '
  set -euo pipefail
  work=$1 root=$2
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin su - player \
    -c "DISPLAY=$DISPLAY quorvane" >"$work/game.out" 2>&1 </dev/null &
  game=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^Quorvane\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || { cat "$work/game.out" >&2; echo "the game ended before its window came" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window named Quorvane" >&2; exit 1; }
  sleep 1
  import -window root "$work/shot.png" || { echo "import could not take a screenshot" >&2; exit 1; }
  # The title: light-green lettering (85, 255, 85) on black, and nothing else.
  convert "$work/shot.png" -format %c histogram:info:- >"$work/colours" ||
    { echo "convert could not read the screenshot" >&2; exit 1; }
  green=$(awk "/#55FF55/ { sub(\":\", \"\", \$1); print \$1 }" "$work/colours")
  black=$(awk "/#000000/ { sub(\":\", \"\", \$1); print \$1 }" "$work/colours")
  if [ "${green:-0}" -lt 2000 ] || [ $(( ${green:-0} + ${black:-0} )) -lt $((1024 * 768 * 95 / 100)) ]; then
    cp "$work/shot.png" "${TMPDIR:-/tmp}/quorvane-deb-title.png"
    echo "no light-green title on black (green $green, black $black pixels)" >&2
    exit 1
  fi
  echo "title: $green light-green and $black black pixels of $((1024 * 768))"
  pid=$(xdotool getwindowpid "$window") || { echo "xdotool getwindowpid failed" >&2; exit 1; }
  kill -TERM "$pid" || { echo "could not send SIGTERM to the game" >&2; exit 1; }
  set +e
  wait "$game"
  status=$?
  set -e
  [ "$status" -eq 0 ] || { cat "$work/game.out" >&2; echo "the game ended with $status after SIGTERM" >&2; exit 1; }
' title "$WORK" "$root" || fail "the installed game did not show its title"

step "apt-get purge quorvane"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq --autoremove quorvane \
  </dev/null >"$WORK/purge.log" 2>&1 || { cat "$WORK/purge.log" >&2; fail "apt-get purge failed"; }
for file in "${package_files[@]}"; do
  [ ! -e "$root$file" ] || fail "left behind: $file"
done
diff -u <(echo "$before") <(file_list) >"$WORK/left" || { cat "$WORK/left" >&2; fail "the root's files differ from before the install"; }

step "done"
