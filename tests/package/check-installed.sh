# shellcheck shell=bash
# Shared by the install tests: what an installed Quorvane consists of, and the checks its
# files must pass with their own validators. Source it; needs fail() from the caller.

# The files of an installation, relative to its prefix.
installed_files() {
  echo games/quorvane
  echo share/applications/quorvane.desktop
  local size
  for size in 16 22 24 32 48 64 128 256; do
    echo "share/icons/hicolor/${size}x${size}/apps/quorvane.png"
  done
  echo share/icons/hicolor/scalable/apps/quorvane.svg
  echo share/metainfo/org.quorvane.Quorvane.metainfo.xml
  echo share/man/man6/quorvane.6.gz
  echo share/doc/quorvane/README.md
  echo share/doc/quorvane/changelog.Debian.gz
  echo share/doc/quorvane/copyright
  echo share/doc/quorvane/faithfulness.md
}

# check_desktop_entry FILE: desktop-file-validate passes the entry with nothing to say. Its
# hints exit 0, yet one such as two main categories puts the game in two menus.
check_desktop_entry() {
  local said
  said=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate failed: $said"
  [ -z "$said" ] || fail "desktop-file-validate: $said"
}

# check_installed PREFIX: the files under PREFIX (an installed /usr) pass their validators.
check_installed() {
  local prefix=$1 file size
  while read -r file; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
  done < <(installed_files)
  [ -x "$prefix/games/quorvane" ] || fail "the program is not executable"

  local entry="$prefix/share/applications/quorvane.desktop"
  check_desktop_entry "$entry"
  # The menu's actions: the game with the cursor arrows steering, and with the sound guide.
  grep -qx "Actions=arrow-keys;sound-guide;" "$entry" || fail "the desktop entry's actions are not arrow-keys and sound-guide"
  local action name option
  for action in "arrow-keys|Play with the arrow keys" "sound-guide|Play with the sound guide"; do
    option=${action%%|*}
    name=${action#*|}
    sed -n "/^\[Desktop Action $option\]\$/,/^\[/p" "$entry" >"$WORK/action"
    grep -qx "Name=$name" "$WORK/action" && grep -qx "Exec=quorvane --$option" "$WORK/action" ||
      fail "the $option action is not '$name', quorvane --$option"
  done
  appstreamcli validate --no-net "$prefix/share/metainfo/org.quorvane.Quorvane.metainfo.xml" ||
    fail "appstreamcli validate failed"

  local page status
  set +e
  page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/quorvane.6.gz" 2>"$WORK/man.err")
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "man -l exited with $status: $(cat "$WORK/man.err")"
  [ ! -s "$WORK/man.err" ] || fail "man -l warned: $(cat "$WORK/man.err")"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS REDIRECTION "EXIT STATUS"; do
    grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading section"
  done

  for size in 16 22 24 32 48 64 128 256; do
    file="$prefix/share/icons/hicolor/${size}x${size}/apps/quorvane.png"
    [ "$(identify -format '%wx%h' "$file")" = "${size}x${size}" ] || fail "$file is not ${size}x${size}"
  done
  # The scalable icon is the same picture as the largest one, pixel for pixel.
  rsvg-convert -w 256 -h 256 "$prefix/share/icons/hicolor/scalable/apps/quorvane.svg" \
    -o "$WORK/svg.png" || fail "rsvg-convert could not draw the scalable icon"
  local differ
  differ=$(compare -metric AE "$WORK/svg.png" "$prefix/share/icons/hicolor/256x256/apps/quorvane.png" \
    null: 2>&1) || fail "the scalable icon differs from the 256 one in $differ pixels"
}
