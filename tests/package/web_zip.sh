#!/usr/bin/env bash
# web_zip.sh: tools/pack-web on a small page folder: the archive holds exactly the page's
# files and the extra one, byte for byte, and packing again gives the same archive; a folder
# without index.html is refused and no archive is written. Every entry carries the date of
# tools/source-date (SOURCE_DATE_EPOCH when set), never the moment of packing.
set -euo pipefail
export LC_ALL=C.UTF-8
pack=$(dirname "$0")/../../tools/pack-web
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/page/assets"
printf '<!doctype html><title>Quorvane</title>\n' >"$work/page/index.html"
head -c 5000 /dev/urandom >"$work/page/assets/game.wasm"
printf 'x\n' >"$work/page/assets/a file.js"
printf 'png\n' >"$work/shot.png"

"$pack" "$work/page" "$work/one.zip" "$work/shot.png" >/dev/null || fail "pack-web failed"
"$pack" "$work/page" "$work/two.zip" "$work/shot.png" >/dev/null || fail "pack-web failed again"
cmp -s "$work/one.zip" "$work/two.zip" || fail "packing the same page twice gave different archives"
python3 - "$work" <<'PY' || fail "the archive does not hold the page"
import pathlib, sys, zipfile
work = pathlib.Path(sys.argv[1])
want = {"index.html": work / "page/index.html", "assets/game.wasm": work / "page/assets/game.wasm",
        "assets/a file.js": work / "page/assets/a file.js", "shot.png": work / "shot.png"}
with zipfile.ZipFile(work / "one.zip") as z:
    if z.testzip() is not None or sorted(z.namelist()) != sorted(want):
        sys.exit(f"entries {sorted(z.namelist())}")
    for name, path in want.items():
        if z.read(name) != path.read_bytes():
            sys.exit(f"{name} differs")
PY

# The date: SOURCE_DATE_EPOCH's, else the sources' own; packings apart in time agree.
SOURCE_DATE_EPOCH=1700000000 "$pack" "$work/page" "$work/dated.zip" >/dev/null || fail "pack-web failed"
sleep 1.1  # a second later by the clock
SOURCE_DATE_EPOCH=1700000000 "$pack" "$work/page" "$work/later.zip" >/dev/null || fail "pack-web failed"
cmp -s "$work/dated.zip" "$work/later.zip" || fail "packings a second apart differ"
sources_date=$("$(dirname "$0")/../../tools/source-date") || fail "tools/source-date failed"
python3 - "$work" "$sources_date" <<'PY' || fail "the entries' dates are not the sources' date"
import pathlib, sys, time, zipfile
work, sources = pathlib.Path(sys.argv[1]), int(sys.argv[2])
for archive, epoch in (("dated.zip", 1700000000), ("one.zip", sources)):
    want = time.gmtime(epoch - epoch % 2)[:6]  # a zip's dates count two seconds at a time
    with zipfile.ZipFile(work / archive) as z:
        dates = {info.date_time for info in z.infolist()}
    if dates != {want}:
        sys.exit(f"{archive}: {dates}, not {want}")
PY

rm "$work/page/index.html"
set +e
"$pack" "$work/page" "$work/three.zip" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "no index.html" "$work/err" && [ ! -e "$work/three.zip" ] ||
  fail "a page without index.html gave status $status: $(cat "$work/err")"
echo "web zip: ok"
