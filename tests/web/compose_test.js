// The page's composer (host/web/page/compose.js) against the desktop's (host/compose,
// through compose_cases): the same table of frame sizes and outputs must give the same
// picture box, factors, taps, and every picture pixel.
//   node compose_test.js --cases COMPOSE_CASES --page-src host/web/page
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
if (!args.cases || !args['page-src']) {
  console.error('usage: compose_test.js --cases COMPOSE_CASES --page-src DIR');
  process.exit(2);
}

const patternAt = (x, y) => (x * 7 + y * 13 + ((x * y) >> 3)) & 15;

(async () => {
  const source = fs.readFileSync(path.join(args['page-src'], 'compose.js'), 'utf8');
  const { layoutOf, taps, compose } = await import('data:text/javascript,' + encodeURIComponent(source));
  // The palette is the one the page reads from the module (pc::kPalette).
  const { palette, cases } = JSON.parse(execFileSync(args.cases, { maxBuffer: 256 << 20 }).toString());
  let failures = 0;
  const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAIL'} - ${what}`);
    if (!ok) failures++;
  };
  check(cases.length >= 10 && palette.length === 16, `the desktop's composer gave ${cases.length} cases and the palette`);
  for (const c of cases) {
    const [fw, fh] = c.frame, [ow, oh] = c.output;
    const name = `${fw}x${fh} in ${ow}x${oh}`;
    const laid = layoutOf(fw, fh, ow, oh);
    check(laid.width === c.picture[2] && laid.height === c.picture[3] &&
          laid.factorX === c.factors[0] && laid.factorY === c.factors[1],
          `${name}: the picture ${laid.width}x${laid.height} by ${laid.factorX}x${laid.factorY} ` +
          `(the desktop's ${c.picture[2]}x${c.picture[3]} by ${c.factors.join('x')})`);
    const columns = taps(fw, laid.factorX, laid.width), rows = taps(fh, laid.factorY, laid.height);
    const same = (mine, theirs) => mine.length === theirs.length &&
        mine.every((t, i) => t.first === theirs[i][0] && t.second === theirs[i][1] && t.weight === theirs[i][2]);
    const blends = columns.filter((t) => t.weight).length + rows.filter((t) => t.weight).length;
    check(same(columns, c.columns) && same(rows, c.rows),
          `${name}: the same ${columns.length} column and ${rows.length} row taps (${blends} of them blends)`);
    const frame = new Uint8Array(fw * fh);
    for (let y = 0; y < fh; ++y) for (let x = 0; x < fw; ++x) frame[y * fw + x] = patternAt(x, y);
    const words = new Uint32Array(laid.width * laid.height);
    compose(frame, fw, columns, rows, palette, words, laid.width, 0, 0, laid.width, laid.height);
    let wrongRows = 0, firstWrong = -1;
    for (let y = 0; y < laid.height; ++y) {
      let h = 2166136261;
      for (let x = 0; x < laid.width; ++x) {
        const w = words[y * laid.width + x];
        const rgb = ((w & 0xff) << 16) | (w & 0xff00) | ((w >>> 16) & 0xff);
        h = Math.imul(h ^ rgb, 16777619) >>> 0;
      }
      if (h !== c.rowHashes[y]) {
        wrongRows++;
        if (firstWrong < 0) firstWrong = y;
      }
    }
    check(c.rowHashes.length === laid.height && wrongRows === 0,
          `${name}: every picture pixel the desktop's (${wrongRows} rows differ${firstWrong >= 0 ? `, first ${firstWrong}` : ''})`);
  }
  console.log(failures ? `${failures} failed` : 'all passed');
  process.exit(failures ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
