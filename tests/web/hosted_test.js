// The page as a static host serves a release's zip, in Debian's Chromium, for one build:
//   node hosted_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES
// Unpacked under a sub-path (/games/quorvane/) it loads, plays its title and reaches the
// name prompt; embedded in an iframe of another page on the same host it does the same,
// inside the frame.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { poll, makeReader, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames) {
  console.error('usage: hosted_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES');
  process.exit(2);
}
const reference = JSON.parse(execFileSync(args.frames, { maxBuffer: 64 << 20 }).toString());
const readRows = makeReader(reference.font8x16);
const { check, runCases } = suite(build);
const query = build === 'asyncify' ? '?build=asyncify' : '';

// The host's folder: the page under games/quorvane/, and a page of the host's own that
// embeds it.
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-hosted-'));
process.on('exit', () => fs.rmSync(site, { recursive: true, force: true }));
fs.cpSync(args.page, path.join(site, 'games', 'quorvane'), { recursive: true });
fs.writeFileSync(path.join(site, 'index.html'),
  '<!doctype html><html lang="en"><meta charset="utf-8"><title>Games</title>\n' +
  `<h1>Our games</h1><iframe id="game" src="games/quorvane/${query}" width="660" height="540" ` +
  'allow="fullscreen; gamepad" title="Quorvane"></iframe>\n');

// Loads, starts by Play, shows the title, and takes a Shift to the name prompt: `where`
// is the page or the frame that holds the game.
async function playToPrompt(where, how) {
  await where.waitForFunction(() => document.getElementById('loading-bar').value === 1);
  await where.click('#play');
  await poll(`the title (${how})`, async () => {
    const f = await where.evaluate(() => quorvane.frame());
    return { ok: f.pixels === reference.title.pixels, seen: `${f.width}x${f.height}` };
  });
  check(true, `${how}: the title`);
  await where.page().keyboard.press('Shift');
  await poll(`the name prompt (${how})`, async () => {
    const r = readRows(await where.evaluate(() => quorvane.frame()));
    return { ok: r[0] === 'What is your name?', seen: r[0] };
  });
  check(true, `${how}: the name prompt`);
  // The threaded build where the host sends the cross-origin headers; the other without.
  const isolated = await where.evaluate(() => window.crossOriginIsolated);
  check(isolated === (build === 'threads'), `${how}: cross-origin isolated ${isolated}`);
}

async function subPath(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.goto(`${url}games/quorvane/${query}`);
  await playToPrompt(page.mainFrame(), 'under /games/quorvane/');
  const missing = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => !new URL(e.name).pathname.startsWith('/games/quorvane/')).map((e) => e.name));
  check(missing.length === 0, `every file asked for under the sub-path (${missing.join(', ')})`);
}

async function inFrame(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.goto(url);
  const handle = await page.waitForSelector('#game');
  const frame = await handle.contentFrame();
  await playToPrompt(frame, 'in an iframe');
}

runCases(site, [
  { run: subPath },
  { run: inFrame, viewport: { width: 800, height: 700 } },
]);
