#!/usr/bin/env bash
# bench/sound_guide_sample.sh [BUILD] [SECONDS]: records the sound guide as the real
# program plays it (SDL's disk audio driver, under a virtual display), steered by ear by
# tests' guide_listener for up to SECONDS (60), and measures it with sox: the levels of
# each ear, how loud each second is, and where the sound's energy lies. Keeps the
# recording as BUILD/guide-sample.wav to listen to.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
for tool in sox xdotool Xvfb; do
  command -v "$tool" >/dev/null || { echo "sound_guide_sample: $tool is needed" >&2; exit 1; }
done
[ -x "$build/quorvane" ] && [ -x "$build/tests/guide_listener" ] ||
  { echo "sound_guide_sample: build quorvane and guide_listener in $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GAME=$build/quorvane LISTENER=$build/tests/guide_listener WORK=$work SECONDS_WANTED=$seconds
bash "$here/tests/with-xvfb.sh" 1280x960 bash -c '
  set -euo pipefail
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/guide.raw
  mkfifo "$WORK/keys"
  "$LISTENER" steer "$WORK/guide.raw" "$SECONDS_WANTED" >"$WORK/keys" 2>"$WORK/listener.err" &
  listener=$!
  "$GAME" --sound-guide >/dev/null 2>&1 </dev/null &
  game=$!
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^Quorvane$" 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window" >&2; exit 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.3
  xdotool type --delay 40 vuq
  xdotool key Return
  while read -r key; do
    [ "$key" = enough ] && break
    xdotool key "$key"
  done <"$WORK/keys"
  wait "$listener"
  cat "$WORK/listener.err" >&2
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" || true
'
sox -t raw -e floating-point -b 32 -r 48000 -c 2 "$work/guide.raw" "$build/guide-sample.wav"
echo "recorded: $build/guide-sample.wav ($(soxi -D "$build/guide-sample.wav") s)"
echo "--- levels of each ear (sox stats):"
sox "$build/guide-sample.wav" -n stats 2>&1 | grep -E "^( +Overall|DC offset|Pk lev dB|RMS lev dB|RMS Pk dB|RMS Tr dB|Crest factor|Length s)"
echo "--- loudness of each second, RMS dB, left/right:"
length=$(soxi -D "$build/guide-sample.wav")
for s in $(seq 0 $(( ${length%.*} - 1 ))); do
  l=$(sox "$build/guide-sample.wav" -n trim "$s" 1 remix 1 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
  r=$(sox "$build/guide-sample.wav" -n trim "$s" 1 remix 2 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
  printf "%3d s %s/%s%s" "$s" "$l" "$r" "$( [ $(( (s + 1) % 6 )) -eq 0 ] && echo $'\n' || echo "   ")"
done
echo
echo "--- where the energy lies (sox stat -freq, both ears mixed; share of the power by band):"
sox "$build/guide-sample.wav" -n remix 1,2 stat -freq 2>&1 | awk '
  /^[0-9.]+ +[0-9.e+-]+$/ { f = $1; p = $2; total += p;
    if (f < 100) b[0] += p; else if (f < 200) b[1] += p; else if (f < 500) b[2] += p;
    else if (f < 1000) b[3] += p; else if (f < 2000) b[4] += p; else if (f < 4000) b[5] += p; else b[6] += p }
  END { split("under 100 Hz,100-200 Hz,200-500 Hz,500-1000 Hz,1-2 kHz,2-4 kHz,4 kHz and up", name, ",");
        for (i = 0; i < 7; ++i) printf "  %-14s %5.1f%%\n", name[i + 1], 100 * b[i] / total }'
