// What a player meets on the page whatever the device, in Debian's Chromium, for one
// build of the game:
//   node reach_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES
// Play on screen at every phone and tablet size both ways; the cover's text and the bar
// grown on a large screen; the bar inside a narrow window, its gaps even; touch first on
// a touch screen; a tap as the key where the game waits for any key; a press made before
// the page's scripts came; the pause shown without touching the picture or the layout;
// F10 to the bar and Escape back; what a screen reader finds on the cover and in a run;
// Install and the noscript line.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { poll, makeReader, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames) {
  console.error('usage: reach_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES');
  process.exit(2);
}
const reference = JSON.parse(execFileSync(args.frames, { maxBuffer: 64 << 20 }).toString());
const readRows = makeReader(reference.font8x16);
const axeSource = fs.readFileSync(path.join(__dirname, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
const { check, runCases, open } = suite(build);
const kPhone = { hasTouch: true, isMobile: true };

const frameOf = (page) => page.evaluate(() => window.quorvane.frame());
async function waitRow(page, row, text) {
  const seen = await poll(`row ${row + 1} "${text}"`, async () => {
    const rows = readRows(await frameOf(page));
    return { ok: rows[row] === text, seen: JSON.stringify(rows.slice(0, 8)), rows };
  });
  return seen.rows;
}
const waitPaused = (page, want) => poll(`the game ${want ? 'paused' : 'going on'}`, async () => {
  const paused = await page.evaluate(() => quorvane.paused);
  return { ok: paused === want, seen: paused };
});
async function waitRowLike(page, row, like) {
  await poll(`row ${row + 1} like ${like}`, async () => {
    const rows = readRows(await frameOf(page));
    return { ok: like.test(rows[row] || ''), seen: rows[row] };
  });
}
async function toNamePrompt(page) {
  await page.keyboard.press('Shift');  // ends the title
  await waitRow(page, 0, 'What is your name?');
}
async function toBriefingWait(page) {
  await toNamePrompt(page);
  await page.keyboard.type('Ann');
  await page.keyboard.press('Enter');
  await waitRow(page, 12, 'Press any key to continue');
}
async function axeClean(page, state) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => (await axe.run(document)).violations.map((v) => v.id));
  check(violations.length === 0, `axe-core finds no violation ${state} (${violations.join(', ') || 'none'})`);
}
async function coverReady(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('loading-text').textContent === 'Ready.');
  return page;
}

// Play, "Ready." and the hint under it are on the screen without scrolling, at every
// phone and tablet size, upright and on its side.
const kHandheld = [[390, 844], [844, 390], [375, 667], [667, 375], [320, 568], [568, 320], [360, 740],
                   [740, 360], [412, 915], [915, 412], [768, 1024], [1024, 768], [820, 1180], [1180, 820]];
async function playOnScreen(context, url) {
  const page = await coverReady(context, url);
  for (const [width, height] of kHandheld) {
    await page.setViewportSize({ width, height });
    const s = await page.evaluate(() => {
      const inView = (id) => {
        const r = document.querySelector(id).getBoundingClientRect();
        return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
      };
      return { play: inView('#play'), ready: inView('#loading'), hint: inView('.start-hint'),
               scrolled: document.getElementById('cover').scrollTop };
    });
    check(s.play && s.ready && s.hint && s.scrolled === 0,
          `at ${width}x${height}, Play, "Ready." and the hint are on screen unscrolled (${JSON.stringify(s)})`);
  }
  await page.close();
}

// Touch first on a touch screen, the keyboard's lines after; no "Arrow keys steer" in its
// bar. With a mouse, none of the touch lines.
async function touchFirst(context, url) {
  const page = await coverReady(context, url);
  const touch = await page.evaluate(() => matchMedia('(pointer: coarse) and (hover: none)').matches);
  const lines = await page.evaluate(() => [...document.querySelectorAll('#cover li')]
      .filter((li) => li.checkVisibility()).map((li) => li.textContent));
  await page.click('#play');
  await page.waitForFunction(() => quorvane.framesDrawn > 0);
  const steer = await page.evaluate(() => document.querySelector('#bar input[data-setting="arrow-keys"]').closest('.setting').checkVisibility());
  if (touch) {
    check(/^By touch/.test(lines[0]) && /keypad/.test(lines[1]) && !lines.some((l) => /F10/.test(l)),
          `on a touch screen the cover starts with touch (${JSON.stringify(lines.slice(0, 2))})`);
    check(!steer, 'on a touch screen the bar shows no "Arrow keys steer"');
  } else {
    check(lines.length > 0 && !lines.some((l) => /touch/i.test(l)) && lines.some((l) => /F10/.test(l)),
          `with a mouse the cover has no touch line and names F10 (${lines.length} lines)`);
    check(steer, 'with a mouse the bar shows "Arrow keys steer"');
  }
  await page.close();
}

// The cover's text and the bar grow with the screen: twice the rows, twice the size. In
// a 500 px window every control of the bar is inside it, and the gaps between them even.
async function scaled(context, url) {
  const page = await coverReady(context, url);
  const sizes = {};
  for (const [width, height] of [[1920, 1080], [3840, 2160]]) {
    await page.setViewportSize({ width, height });
    sizes[width] = await page.evaluate(() => ({
      cover: parseFloat(getComputedStyle(document.querySelector('#cover li')).fontSize),
      bar: document.getElementById('bar').getBoundingClientRect().height,
      button: parseFloat(getComputedStyle(document.getElementById('pause')).fontSize),
      setting: parseFloat(getComputedStyle(document.querySelector('#bar .setting')).fontSize),
    }));
  }
  const grew = (k) => sizes[3840][k] / sizes[1920][k];
  check(['cover', 'bar', 'button', 'setting'].every((k) => grew(k) > 1.9 && grew(k) < 2.1),
        `from 1080 to 2160 rows the cover's text and the bar grow twice (${JSON.stringify(sizes)})`);
  await page.click('#play');
  await page.waitForFunction(() => quorvane.framesDrawn > 0);
  for (const width of [500, 640, 1366]) {
    await page.setViewportSize({ width, height: 600 });
    const b = await page.evaluate(() => [...document.querySelectorAll('#bar > button, #bar > .setting')]
        .filter((e) => e.checkVisibility()).map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.right, r.top]; }));
    // Between neighbours on the same row (a narrow bar may take two).
    const gaps = b.slice(1).map((r, i) => (r[2] === b[i][2] ? Math.round(r[0] - b[i][1]) : null)).filter((g) => g !== null);
    const inside = b.every((r) => r[0] >= 0 && r[1] <= width);
    check(b.length >= 5 && inside && gaps.length > 0 && gaps.every((g) => g === gaps[0]),
          `at ${width} px wide the bar's controls are inside it, the gaps even (${JSON.stringify(gaps)})`);
  }
  await page.close();
}

// Where the game waits for any key, a tap (or a click) on the picture is that key; at the
// title a tap is nothing, and the title stands its time. `tap`: how the picture is hit.
const waitsForAnyKey = (page) => poll('the wait for any key', async () => {
  const w = await page.evaluate(() => quorvane.waitsForAnyKey);
  return { ok: w, seen: w };
});
const tapPicture = (page, device) => (device ? page.tap('#picture') : page.click('#picture'));
function tapIsAnyKey(device) {
  return async function tapIsAnyKeyRun(context, url) {
    const how = device ? 'a tap' : 'a click';
    const page = await open(context, url);
    const titleAt = await page.evaluate(() => quorvane.lastChangeAt());
    await tapPicture(page, device);
    await waitRow(page, 0, 'What is your name?');
    const stood = (await page.evaluate(() => quorvane.lastChangeAt())) - titleAt;
    check(stood >= 4990, `${how} on the title does not cut it short (it stood ${Math.round(stood)} ms)`);
    await toBriefingWait(page);
    await waitsForAnyKey(page);
    await tapPicture(page, device);
    await poll('the briefing gone', async () => {
      const rows = readRows(await frameOf(page));
      return { ok: rows.length === 30 && rows.every((r) => r === ''), seen: rows[13] };
    });
    check(true, `${how} on the picture at "Press any key to continue" goes on`);
    // Paused (the Pause button), a tap goes on.
    await page.click('#pause');
    await waitPaused(page, true);
    await tapPicture(page, device);
    await waitPaused(page, false);
    check(true, `${how} on the picture ends a pause`);
    await waitRow(page, 6, 'What does ?=?');
    await page.keyboard.press('Control+Pause');
    await poll('"Hit any key to return to system"', async () => {
      const rows = readRows(await frameOf(page));
      return { ok: rows.some((r) => r === 'Hit any key to return to system'), seen: JSON.stringify(rows.slice(6, 9)) };
    });
    await waitsForAnyKey(page);  // a moment after the message, as for a key
    await tapPicture(page, device);
    await page.waitForFunction(() => quorvane.ended);
    check(await page.evaluate(() => quorvane.failure === ''), `${how} at "Hit any key to return to system" ends the run`);
    await page.close();
  };
}

// A press while the page's script is still on its way: kept, and the run starts once
// the script has come and the game has loaded, the key not typed.
function earlyPress(press) {
  return async function earlyPressRun(context, url) {
    let release;
    const held = new Promise((r) => { release = r; });
    await context.route('**/main.js', async (route) => {
      await held;
      await route.continue();
    });
    const page = await context.newPage();
    page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
    await page.goto(url, { waitUntil: 'commit' });
    await page.waitForSelector('#play', { state: 'visible' });
    check(await page.evaluate(() => window.quorvane === undefined), `${press}: the page's modules have not run yet`);
    if (press === 'a key') await page.keyboard.press('KeyQ'); else await page.click('#play');
    const status = await page.evaluate(() => document.getElementById('loading-text').textContent);
    check(status === 'Starts once loaded\u2026', `${press} before the script: the cover says it starts once loaded ("${status}")`);
    release();
    await poll('the title without a second press', async () => {
      const f = await page.evaluate(() => (window.quorvane ? quorvane.frame() : { pixels: '' }));
      return { ok: f.pixels === reference.title.pixels, seen: f.width };
    }, 30000);
    check(!(await page.evaluate(() => quorvane.cover)), `${press} before the script started the run`);
    await page.keyboard.press('Shift');
    const rows = await waitRow(page, 0, 'What is your name?');
    check(rows[0] === 'What is your name?', `${press} before the script is not typed`);
    await page.close();
  };
}

// The pause: the bar says it and how to go on, the title too; the picture and every box
// of the layout stay as they were; axe finds nothing; "Go on" goes on.
function pauseShown(device) {
  return async function pauseShownRun(context, url) {
    const page = await open(context, url);
    await toNamePrompt(page);
    const boxes = () => page.evaluate(() => ['picture', 'screen', 'bar', 'keypad', 'controls'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].map(Math.round).join(',');
    }).join(' '));
    const before = { boxes: await boxes(), frame: (await frameOf(page)).pixels,
                     picture: (await page.evaluate(() => quorvane.picture())).pixels };
    if (device) await page.tap('#pause'); else await page.keyboard.press('Pause');
    await waitPaused(page, true);
    const seen = await page.evaluate(() => {
      const hint = document.getElementById('hint'), goOn = document.getElementById('go-on');
      const p = document.getElementById('picture').getBoundingClientRect(), h = hint.getBoundingClientRect();
      return { text: hint.checkVisibility() ? hint.textContent : '', goOn: goOn.checkVisibility(), title: document.title,
               apart: h.top >= p.bottom || h.left >= p.right || h.bottom <= p.top || h.right <= p.left };
    });
    check(/Paused/.test(seen.text) && /key/.test(seen.text) && /tap the picture/.test(seen.text) && seen.goOn && seen.apart,
          `paused, the bar says so and how to go on, off the picture (${JSON.stringify(seen)})`);
    check(/paused/.test(seen.title), `paused, the page's title says so ("${seen.title}")`);
    const during = { boxes: await boxes(), frame: (await frameOf(page)).pixels,
                     picture: (await page.evaluate(() => quorvane.picture())).pixels };
    check(during.boxes === before.boxes, `the pause moves nothing (${before.boxes} / ${during.boxes})`);
    check(during.frame === before.frame && during.picture === before.picture, 'the pause leaves the picture as it was');
    await axeClean(page, 'while paused');
    if (device) await page.tap('#go-on'); else await page.click('#go-on');
    await waitPaused(page, false);
    const after = await page.evaluate(() => ({ note: document.getElementById('hint').checkVisibility(), title: document.title }));
    check(!after.note && after.title === 'Quorvane', `"Go on" goes on: the note and the title's word go (${JSON.stringify(after)})`);
    check(await boxes() === before.boxes, 'going on moves nothing');
    await page.keyboard.type('ab');
    await waitRow(page, 0, 'What is your name? ab');
    check(true, 'the key after the pause is typed');
    await page.close();
  };
}

// Keyboard only: Tab reaches nothing during the run; F10 moves the focus to the bar,
// Tab goes through its controls, keys there are not the game's; Escape, or F10 again,
// gives the keys back.
async function keyboardOnly(context, url) {
  const page = await open(context, url);
  await toNamePrompt(page);
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  await page.keyboard.press('Tab');
  check(await focused() === 'BODY', 'during the run Tab moves the focus nowhere');
  await page.keyboard.press('F10');
  check(await focused() === 'break', `F10 moves the focus to the bar's first control (${await focused()})`);
  const order = [];
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press('Tab');
    order.push(await focused());
  }
  check(order.join() === 'pause,fullscreen,keypad-toggle,INPUT', `Tab goes through the bar (${order.join()})`);
  const tag = await page.evaluate(() => document.activeElement.dataset.setting);
  check(tag === 'arrow-keys', 'Tab reaches the bar\'s arrow-keys setting');
  await page.keyboard.press('Space');
  check(await page.evaluate(() => localStorage.getItem('quorvane.arrowKeys')) === 'on' && await focused() === 'INPUT',
        'Space in the bar ticks the setting and the focus stays');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  check(await page.evaluate(() => document.body.classList.contains('keypad')) && await focused() === 'keypad-toggle',
        'Enter on Keypad shows the keypad and keeps the focus');
  await page.keyboard.type('xy');  // the bar's: the entry must not get them
  await page.keyboard.press('Escape');
  check(await focused() === 'BODY', 'Escape gives the keys back');
  // (The Tab above went to the entry, which moved to its next tab stop.)
  await page.keyboard.type('a');
  await waitRowLike(page, 0, /^What is your name\? +a$/);
  check(true, 'keys typed in the bar did not reach the game; after Escape they do');
  await page.keyboard.press('F10');
  await page.keyboard.press('F10');
  await page.keyboard.type('b');
  await waitRowLike(page, 0, /^What is your name\? +ab$/);
  check(await focused() === 'BODY', 'F10 again gives the keys back too');
  // Pause from the bar: the note's Go on takes the focus, and Enter on it goes on.
  await page.keyboard.press('F10');
  await page.keyboard.press('Tab');
  check(await focused() === 'pause', 'Tab from Break reaches Pause');
  await page.keyboard.press('Enter');
  await waitPaused(page, true);
  await poll('the focus on Go on', async () => ({ ok: await focused() === 'go-on', seen: await focused() }));
  await page.keyboard.press('Enter');
  await waitPaused(page, false);
  check(true, 'paused from the bar, Go on has the focus and Enter on it goes on');
  await page.close();
}

// What a screen reader finds: on the cover, one heading, no region named after the game,
// nothing of what the cover stands over, and Tab only on the cover's own controls; in a
// run, one heading, the hint read once, the rule not read as hyphens and "?=?" in words.
async function readerTree(context, url) {
  const page = await coverReady(context, url);
  const cdp = await context.newCDPSession(page);
  const tree = async () => (await cdp.send('Accessibility.getFullAXTree')).nodes.filter((n) => !n.ignored);
  const named = (nodes, role) => nodes.filter((n) => n.role && n.role.value === role).map((n) => (n.name ? n.name.value : ''));
  let nodes = await tree();
  check(named(nodes, 'heading').length === 1, `on the cover one heading (${JSON.stringify(named(nodes, 'heading'))})`);
  check(!named(nodes, 'region').includes('Quorvane'), 'on the cover no region named Quorvane');
  const behind = ['Break', 'Pause', 'Full screen', 'Keypad', 'Arrow keys steer', 'Typing for the game\'s entry',
                  'The game\'s text', 'The game\'s screen'];
  const text = ['StaticText', 'InlineTextBox'];  // the cover's own words (it names Pause)
  const names = nodes.filter((n) => !text.includes(n.role && n.role.value)).map((n) => (n.name ? n.name.value : ''));
  const found = behind.filter((b) => names.some((n) => n.trim() === b));
  check(found.length === 0, `on the cover nothing behind it is read (${found.join(', ') || 'none'})`);
  const stops = [];
  for (let i = 0; i < 6; ++i) {
    await page.keyboard.press('Tab');
    stops.push(await page.evaluate(() => (document.getElementById('cover').contains(document.activeElement) ? 'cover' : document.activeElement.id || document.activeElement.tagName)));
  }
  check(stops.every((s) => s === 'cover' || s === 'BODY'), `on the cover Tab reaches only the cover (${stops.join()})`);
  await page.focus('#play');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => quorvane.framesDrawn > 0);
  await toNamePrompt(page);
  await page.keyboard.type('Ann');
  await page.keyboard.press('Enter');
  await waitRow(page, 12, 'Press any key to continue');
  await page.keyboard.press('x');
  await waitRow(page, 6, 'What does ?=?');
  nodes = await tree();
  check(named(nodes, 'heading').length === 1, `in the run one heading (${JSON.stringify(named(nodes, 'heading'))})`);
  const log = await page.evaluate(() => [...document.getElementById('transcript').children].map((e) => e.textContent));
  check(!log.some((l) => /-{10}/.test(l)), 'the briefing\'s rule is not read as hyphens');
  check(log.includes('What does the question mark equal? ') && !log.some((l) => l.includes('?=?')),
        `"?=?" is read in words (${JSON.stringify(log.slice(-3))})`);
  const statuses = await page.evaluate(() => [...document.querySelectorAll('[role="status"], [aria-live]')].map((e) => e.id));
  check(!statuses.includes('hint'), `the hint is read once, through the log (live: ${statuses.join()})`);
  await page.close();
}

// Install: the button comes with the browser's offer, asks it once without starting the
// run, and goes once the game is installed. Without scripts, the cover says why.
async function installOffer(context, url) {
  // Only this test's offers: the browser's own may come at any moment, or never.
  await context.addInitScript(() => {
    window.addEventListener('beforeinstallprompt', (e) => { if (e.isTrusted) e.stopImmediatePropagation(); }, true);
  });
  const page = await coverReady(context, url);
  const offer = () => page.evaluate(() => {
    const e = new Event('beforeinstallprompt', { cancelable: true });
    e.prompt = () => { window.prompted = (window.prompted || 0) + 1; return Promise.resolve({ outcome: 'accepted' }); };
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });
  const shown = () => page.evaluate(() => document.getElementById('install').checkVisibility());
  check(await offer() && await shown(), 'the browser\'s offer brings the Install button');
  await page.click('#install');
  const after = { prompted: await page.evaluate(() => window.prompted), shown: await shown(),
                  cover: await page.evaluate(() => quorvane.cover) };
  check(after.prompted === 1 && !after.shown && after.cover,
        `Install asks once, goes, and does not start the run (${JSON.stringify(after)})`);
  await offer();
  await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')));
  check(!(await shown()), 'once installed the button is gone');
  await page.close();
}
async function noScript(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  const line = await page.locator('#cover .noscript').innerText();
  check(/JavaScript/.test(line), `without scripts the cover says why the game does not start ("${line}")`);
  await page.close();
}

runCases(args.page, [
  { run: playOnScreen, device: kPhone },
  { run: touchFirst, viewport: { width: 390, height: 844 }, device: kPhone },
  { run: touchFirst },
  { run: scaled },
  { run: tapIsAnyKey(false) },
  { run: tapIsAnyKey(true), viewport: { width: 844, height: 390 }, device: kPhone },
  { run: earlyPress('a key') },
  { run: earlyPress('a click') },
  { run: pauseShown(false) },
  { run: pauseShown(true), viewport: { width: 844, height: 390 }, device: kPhone },
  { run: keyboardOnly },
  { run: readerTree },
  { run: installOffer },
  { run: noScript, device: { javaScriptEnabled: false } },
]);
