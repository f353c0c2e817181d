// The page's cover in Debian's Chromium, for one build of the game:
//   node cover_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES
// The cover says how to play and holds the focus; nothing runs under it; Play by a key,
// a click on the cover and a tap on a touch screen each start the run, the starting
// key is not typed, and the title then shows its whole five seconds.
'use strict';
const { execFileSync } = require('child_process');
const { poll, makeReader, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames) {
  console.error('usage: cover_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES');
  process.exit(2);
}
const reference = JSON.parse(execFileSync(args.frames, { maxBuffer: 64 << 20 }).toString());
const readRows = makeReader(reference.font8x16);
const { check, runCases } = suite(build);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page with its cover up and the game loaded under it.
async function coverPage(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.goto(url);
  await poll('the game loaded under the cover', async () => {
    const s = await page.evaluate(() => ({
      bar: document.getElementById('loading-bar').value, status: document.getElementById('loading-text').textContent,
    }));
    return { ok: s.bar === 1 && s.status === 'Ready.', seen: JSON.stringify(s) };
  });
  return page;
}

// From the start to the name prompt: the title's frame, and the time it stood, on the
// game's own clock (when it presented the title, and then the prompt).
async function titleThenPrompt(page, how) {
  await poll('the title', async () => {
    const f = await page.evaluate(() => quorvane.frame());
    return { ok: f.pixels === reference.title.pixels, seen: `${f.width}x${f.height}` };
  });
  const titleAt = await page.evaluate(() => quorvane.lastChangeAt());
  const seen = await poll('the name prompt', async () => {
    const rows = readRows(await page.evaluate(() => quorvane.frame()));
    return { ok: rows[0] !== undefined && rows[0].startsWith('What is your name?'), seen: rows[0], rows };
  }, 20000);
  const stood = (await page.evaluate(() => quorvane.lastChangeAt())) - titleAt;
  check(titleAt > 0 && stood >= 4990, `${how}: the title stood its five seconds (${Math.round(stood)} ms)`);
  check(seen.rows[0] === 'What is your name?', `${how}: the key that started is not typed (${seen.rows[0]})`);
}

async function coverByKey(context, url) {
  const page = await coverPage(context, url);
  const c = await page.evaluate(() => {
    const cover = document.getElementById('cover');
    const r = cover.getBoundingClientRect();
    return { text: cover.innerText, focus: document.activeElement.id, visible: !cover.hidden && r.width > 0,
             settings: !!document.querySelector('#cover fieldset#settings') };
  });
  check(c.visible && c.focus === 'play', `the cover is up with the focus on Play (focus: ${c.focus})`);
  for (const words of ['Quorvane', 'Type your name', 'fourth', "keypad's 8 4 6 2", 'arrow keys', 'Pause', 'Break', 'Play']) {
    check(c.text.includes(words), `the cover says "${words}"`);
  }
  check(c.settings, 'the cover has its settings\' place');
  await sleep(1000);  // nothing runs under the cover, however long it stays
  check(await page.evaluate(() => quorvane.framesDrawn === 0 && !quorvane.ended),
        'under the cover the game has not started');
  // A typing key, held a moment so that it repeats: none of it reaches the game.
  await page.keyboard.down('KeyX');
  await sleep(700);
  await page.keyboard.up('KeyX');
  check(!(await page.evaluate(() => quorvane.cover)), 'a key starts the run and takes the cover away');
  await titleThenPrompt(page, 'by a key');
  // The key press unlocked the audio: a refused key sounds.
  await page.keyboard.press('ArrowUp');
  await poll('the beep', async () => {
    const b = await page.evaluate(() => ({ beeps: quorvane.beeps, tones: quorvane.tones }));
    return { ok: b.beeps === 1 && b.tones === 1, seen: JSON.stringify(b) };
  });
  check(true, 'after Play by a key, a beep sounds');
  await page.close();
}

async function coverByClick(context, url) {
  const page = await coverPage(context, url);
  // A Tab moves the focus and starts nothing.
  await page.keyboard.press('Tab');
  await sleep(300);
  check(await page.evaluate(() => quorvane.cover), 'Tab does not start the run');
  await page.click('#cover h1');
  await titleThenPrompt(page, 'by a click on the cover');
  await page.close();
}

async function coverByTap(context, url) {
  const page = await coverPage(context, url);
  await page.tap('#play');
  await titleThenPrompt(page, 'by a tap on Play');
  await page.close();
}

// Play pressed while the game still loads (its code held back a moment): the cover
// says it starts once loaded, and then it does, the key still not typed.
async function coverWhileLoading(context, url) {
  let release;
  const held = new Promise((r) => { release = r; });
  await context.route('**/*.wasm', async (route) => {
    await held;
    await route.continue();
  });
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.goto(url);
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'play');
  await page.keyboard.press('KeyQ');
  const status = await page.evaluate(() => document.getElementById('loading-text').textContent);
  check(status === 'Starts once loaded\u2026' && await page.evaluate(() => quorvane.cover),
        `a key while loading: the cover stays and says so ("${status}")`);
  release();
  await titleThenPrompt(page, 'by a key while loading');
  await page.close();
}

// A whole run, the cover to the end panel: nothing moves without the player's asking
// (the layout shift Chromium reports is 0).
async function noLayoutShift(context, url) {
  await context.addInitScript(() => {
    window.shifts = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (!e.hadRecentInput) window.shifts.push(e.value);
    }).observe({ type: 'layout-shift', buffered: true });
  });
  const page = await coverPage(context, url);
  await page.click('#play');
  await page.waitForFunction(() => quorvane.framesDrawn > 0);
  await page.keyboard.press('Shift');
  await poll('the name prompt', async () => {
    const rows = readRows(await page.evaluate(() => quorvane.frame()));
    return { ok: rows[0] === 'What is your name?', seen: rows[0] };
  });
  await page.evaluate(() => quorvane.typeText('vuq'));  // straight to the bonus game
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => quorvane.ended, null, { timeout: 30000 });
  await sleep(500);
  const shifts = await page.evaluate(() => window.shifts);
  const total = shifts.reduce((a, b) => a + b, 0);
  const size = page.viewportSize();
  check(total === 0, `at ${size.width}x${size.height}, the run's layout shift is ${total.toFixed(4)} (${shifts.length} shifts)`);
  await page.close();
}

runCases(args.page, [
  { run: noLayoutShift, viewport: { width: 1366, height: 768 } },
  { run: noLayoutShift, viewport: { width: 390, height: 844 }, device: { hasTouch: true, isMobile: true, deviceScaleFactor: 3 } },
  { run: noLayoutShift, viewport: { width: 844, height: 390 }, device: { hasTouch: true, isMobile: true, deviceScaleFactor: 3 } },
  { run: noLayoutShift, viewport: { width: 667, height: 375 }, device: { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } },
  { run: noLayoutShift, viewport: { width: 1024, height: 768 }, device: { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } },
  { run: noLayoutShift, viewport: { width: 500, height: 600 } },
  { run: coverByKey },
  { run: coverWhileLoading },
  { run: coverByClick },
  { run: coverByTap, viewport: { width: 390, height: 844 }, device: { hasTouch: true, isMobile: true } },
]);
