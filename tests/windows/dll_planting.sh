# DLLs put beside quorvane.exe are never loaded: the game and SDL load Windows' DLLs
# from the system folder only. Each planted DLL (a tiny one built here, whose DllMain
# leaves a marker file) bears the name of a DLL the game or SDL uses; a plain program in
# the same folder that loads two of them by name shows they would be taken.
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(sed -n 's/^exec "[^"]*" "\([^"]*\.exe\)".*/\1/p' "$GAME")
[ -f "$exe" ] || fail "no quorvane.exe named in $GAME"
app=$WORK/app
mkdir -p "$app"
cc=x86_64-w64-mingw32-gcc
drive "$cc" -O2 -shared -nostdlib -Wl,-e,DllMain -o "$WORK/marker.dll" "$here/planted/marker.c" -lkernel32
drive "$cc" -O2 -o "$app/loader.exe" "$here/planted/loader.c"
planted=(hid shcore version winmm shell32 setupapi imm32 dinput8 xinput1_4 d3d9 dxgi dwmapi uxtheme
  cfgmgr32 winmmbase)
for name in "${planted[@]}"; do cp "$WORK/marker.dll" "$app/$name.dll"; done
cp "$exe" "$app/quorvane.exe"

"$root/tools/wine-run" "$app/loader.exe" hid.dll shcore.dll </dev/null >/dev/null 2>&1 ||
  fail "the loader failed"
for name in hid shcore; do
  [ -e "$app/$name.dll.loaded" ] || fail "a plain program did not take the planted $name.dll: this check shows nothing"
done
rm -f "$app"/*.loaded

printf '#!/bin/sh\nexec "%s/tools/wine-run" "%s/quorvane.exe" "$@"\n' "$root" "$app" >"$WORK/planted-game"
chmod +x "$WORK/planted-game"
GAME=$WORK/planted-game
to_name_prompt
drive xdotool type --delay 40 "vuq"
drive xdotool key Return
wait_output "What is your name? vuq" 10
sleep 1  # the bonus game: the keypad trapped, the sound out
break_and_expect_break
loaded=$(find "$app" -name '*.loaded' -printf '%f\n' | sed 's/\.loaded$//' | paste -sd' ')
[ -z "$loaded" ] || fail "the game loaded the planted $loaded"
echo "ok: none of the ${#planted[@]} planted DLLs was loaded by the game, status 0"
