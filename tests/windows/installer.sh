# The installer as a player meets it, in a Wine prefix of its own: a silent install (/S)
# puts the game under %LOCALAPPDATA%\Programs\Quorvane with its two Start-menu entries and
# its entry among the installed apps; the Start-menu entry starts the game (its title on
# the screen) and the game ends; the silent uninstall then leaves no file and no registry
# key that the install added. INSTALLER names the installer.
source "$(dirname "$0")/../e2e/lib.sh"
installer=${INSTALLER:?the installer}
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run
# Its own prefix, copied from the booted one, so that what it leaves is its own.
prefix=$WORK/prefix
cp -a --reflink=auto "${QUORVANE_WINEPREFIX:?the booted prefix}" "$prefix"
export QUORVANE_WINEPREFIX=$prefix
# Nothing reaches this machine's own desktop menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=;winemenubuilder.exe=d"
# The server gone before its prefix (a later prefix may take the same inode).
trap 'WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; WINEPREFIX=$prefix /usr/lib/wine/wineserver -w 2>/dev/null || true; kill "${GAME_PID:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT
wine() { "$wine_run" "$@" </dev/null 2>>"$WORK/wine.err"; }
users=$prefix/drive_c/users
home=$(find "$users" -mindepth 1 -maxdepth 1 ! -name Public | head -n 1)
programs="$home/AppData/Local/Programs/Quorvane"
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
# snapshot NAME: every file of the prefix's drive but the temporary folders, and every
# key of the current user's registry.
snapshot() {
  (cd "$prefix/drive_c" && find . -path '*/Temp' -prune -o -print | LC_ALL=C sort) >"$WORK/$1.files"
  wine reg export HKCU "$WORK/$1.reg" /y >/dev/null || fail "reg export failed"
  # (Wine keeps the desktop's metrics under its own key once any window opens.)
  iconv -f UTF-16LE -t UTF-8 "$WORK/$1.reg" | tr -d '\r' | grep '^\[' |
    grep -vF 'Software\Wine\Temporary System Parameters' | LC_ALL=C sort >"$WORK/$1.keys"
}
snapshot before

wine "$installer" /S || fail "the silent install ended with status $?"
for file in quorvane.exe README.txt LICENCE.txt uninstall.exe "Quorvane with arrow keys.cmd" \
            licences/SDL2.txt; do
  [ -f "$programs/$file" ] || fail "no $file in the install folder"
done
for entry in "Quorvane.lnk" "Quorvane with arrow keys.lnk"; do
  [ -f "$menu/$entry" ] || fail "no Start-menu entry $entry"
done
wine reg query "$uninstall_key" /v DisplayVersion >"$WORK/key" || fail "no uninstall entry"
grep -q "REG_SZ *$(cd "$(dirname "$0")/../.." && tools/version)" "$WORK/key" ||
  fail "the uninstall entry's version: $(cat "$WORK/key")"
find "$HOME/.local/share/applications" -name '*uorvane*' 2>/dev/null | grep -q . &&
  fail "the install reached this machine's own menu"

# The Start-menu entry, as a player's click opens it; its game shows the title and ends.
"$wine_run" start /unix "$menu/Quorvane.lnk" </dev/null >"$WORK/out" 2>"$WORK/err" &
GAME_PID=$!
wait_title
close_window "$WINDOW"
wait_game_gone "AppData.Local.Programs.Quorvane.quorvane.exe"

# The silent uninstall: the uninstaller runs from a copy of itself and removes the rest.
wine "$programs/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
for _ in $(seq 100); do
  [ ! -e "$programs" ] && ! wine reg query "$uninstall_key" >/dev/null 2>&1 && break
  sleep 0.1
done
snapshot after
diff "$WORK/before.files" "$WORK/after.files" >"$WORK/files.diff" ||
  fail "files left or taken by the uninstall: $(cat "$WORK/files.diff")"
diff "$WORK/before.keys" "$WORK/after.keys" >"$WORK/keys.diff" ||
  fail "registry keys left or taken by the uninstall: $(cat "$WORK/keys.diff")"
echo "ok: installed, started from the Start menu, uninstalled leaving nothing"
