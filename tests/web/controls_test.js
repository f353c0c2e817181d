// The page's controls and aids in Debian's Chromium, for one build of the game:
//   node controls_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES
// The arrow-keys setting remembered across a reload and steering, its hint, a game
// controller (a stand-in for navigator.getGamepads), the live region, "leave this
// page?" during a run only, a 1 MB paste with audio started, a part of the game that
// can't load, axe-core in each state, and the bonus game paused while its page is hidden.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { poll, makeReader, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames) {
  console.error('usage: controls_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES');
  process.exit(2);
}
const reference = JSON.parse(execFileSync(args.frames, { maxBuffer: 64 << 20 }).toString());
const readRows = makeReader(reference.font8x16);
const axeSource = fs.readFileSync(path.join(__dirname, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

const { check, runCases, open } = suite(build);

const frameOf = (page) => page.evaluate(() => window.quorvane.frame());
const canvasRows = async (page) => readRows(await page.evaluate(() => window.quorvane.picture()));

async function waitRow(page, row, text) {
  const seen = await poll(`row ${row + 1} "${text}"`, async () => {
    const rows = readRows(await frameOf(page));
    return { ok: rows[row] === text, seen: JSON.stringify(rows.slice(0, 8)), rows };
  });
  return seen.rows;
}

const transcript = (page) => page.evaluate(() => [...document.getElementById('transcript').children].map((e) => e.textContent));
async function waitTranscript(page, test, what) {
  const seen = await poll(what, async () => {
    const lines = await transcript(page);
    return { ok: test(lines), seen: JSON.stringify(lines.slice(-4)), lines };
  });
  return seen.lines;
}

const waitPaused = (page, want) => poll(`the game ${want ? 'paused' : 'going on'}`, async () => {
  const paused = await page.evaluate(() => quorvane.paused);
  return { ok: paused === want, seen: paused };
});

const ended = (page) => poll('the end of the run', async () => {
  const e = await page.evaluate(() => quorvane.ended);
  return { ok: e, seen: e };
});

async function toNamePrompt(page) {
  await waitRow(page, 0, 'What is your name?');
}
async function toTrail(page) {
  await page.keyboard.press('Shift');  // ends the title
  await toNamePrompt(page);
  await page.keyboard.type('vuq');
  await page.keyboard.press('Enter');
  await trailStarted(page);
}
const trailStarted = (page) => poll('the trail', async () => {
  const f = await frameOf(page);
  return { ok: f.width === 640 && f.pixels[200 * 640 + 215] !== '0', seen: f.width };
});
// The trail's head, at its start row or up the screen from it: how far up it has gone.
const risen = async (page) => {
  const f = await frameOf(page);
  for (let y = 30; y < 200; ++y) {
    for (let x = 201; x < 600; ++x) if (f.pixels[y * 640 + x] === 'd') return 200 - y;
  }
  return 0;
};

// axe-core on the page as it stands: every rule, no violation.
async function axeClean(page, state) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => (await axe.run(document)).violations.map((v) => v.id));
  check(violations.length === 0, `axe-core finds no violation ${state} (${violations.join(', ') || 'none'})`);
}

// The arrow-keys setting: off at first, remembered on across a reload, the cursor Up
// then steering; and remembered off again.
async function settingRun(context, url) {
  let page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  page.on('dialog', (d) => d.accept());
  await page.goto(url);
  const boxes = () => page.evaluate(() => [...document.querySelectorAll('input[data-setting="arrow-keys"]')].map((b) => b.checked));
  const stored = () => page.evaluate(() => localStorage.getItem('quorvane.arrowKeys'));
  check((await boxes()).join() === 'false,false', 'the arrow-keys setting is off at first, on the cover and in the bar');
  await axeClean(page, 'on the cover');
  await page.click('#cover input[data-setting="arrow-keys"]');
  check((await boxes()).join() === 'true,true' && await stored() === 'on', 'ticked on the cover, both boxes show it and the browser keeps it');
  await page.reload();
  check((await boxes()).join() === 'true,true', 'after a reload the setting is still on');
  await page.click('#play');
  await toTrail(page);
  await page.keyboard.down('ArrowUp');
  await page.keyboard.up('ArrowUp');
  await poll('the trail turned up by the cursor Up', async () => {
    const up = await risen(page);
    return { ok: up > 5, seen: up };
  });
  check(true, 'with the setting on, the cursor Up turns the trail up');
  await page.click('#bar input[data-setting="arrow-keys"]');
  check((await boxes()).join() === 'false,false' && await stored() === 'off', 'unticked in the bar, it is off and kept off');
  await ended(page);
  await page.reload();
  check((await boxes()).join() === 'false,false', 'after a reload the setting is still off');
  await page.close();
}

// The faithful rule: a cursor arrow in the bonus game brings the hint, outside the
// picture, naming the keypad's keys and the setting; the trail does not turn.
async function hintRun(context, url) {
  const page = await open(context, url);
  await toTrail(page);
  await page.keyboard.press('ArrowUp');
  const hint = await poll('the hint', async () => {
    const h = await page.evaluate(() => {
      const e = document.getElementById('hint');
      const r = e.getBoundingClientRect(), p = document.getElementById('picture').getBoundingClientRect();
      return { text: e.textContent, shown: getComputedStyle(e).display !== 'none',
               apart: r.top >= p.bottom || r.left >= p.right || r.bottom <= p.top || r.right <= p.left };
    });
    return { ok: h.shown, seen: JSON.stringify(h), h };
  });
  check(/8, 4, 6 and 2/.test(hint.h.text) && /Arrow keys steer/.test(hint.h.text) && hint.h.apart,
        `a cursor arrow in the bonus game shows the hint outside the picture: "${hint.h.text}"`);
  await waitTranscript(page, (l) => l.some((t) => /8, 4, 6 and 2/.test(t)), 'the hint in the live region');
  await axeClean(page, 'in the bonus game, with the hint');
  await ended(page);
  check(await risen(page) === 0, 'the cursor Up did not steer under the faithful rule');
  const rows = await canvasRows(page);
  check(rows.includes('Game Over!!!'), `the canvas still shows "Game Over!!!" after the end (${JSON.stringify(rows.slice(0, 3))})`);
  await axeClean(page, 'at the end');
  await page.close();
}

// A stand-in controller: its buttons and axes set by the test, read by the page's poll,
// with the player's choice of controllers on.
const kStandIn = () => {
  localStorage.setItem('quorvane.gamepads', 'on');
  const pad = { id: 'stand-in', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
  window.standInPad = pad;
  navigator.getGamepads = () => [pad];
};
const frames = (page, n = 3) => page.evaluate((n) => new Promise((r) => {
  const next = (k) => (k === 0 ? r() : requestAnimationFrame(() => next(k - 1)));
  next(n);
}), n);
async function pad(page, button, pressed) {
  await page.evaluate(([b, p]) => { window.standInPad.buttons[b].pressed = p; }, [button, pressed]);
  await frames(page);  // the page's poll has seen it
}
const padPress = async (page, button) => {
  await pad(page, button, true);
  await pad(page, button, false);
};

async function gamepadRun(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.addInitScript(kStandIn);
  await page.goto(url);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  await padPress(page, 0);  // A on the cover presses Play
  await poll('the title', async () => ({ ok: (await page.evaluate(() => quorvane.framesDrawn)) > 0, seen: 'no frame' }));
  check(true, 'the pad\'s A presses the cover\'s Play');
  await padPress(page, 0);  // A at the title: a key that types nothing ends it
  await toNamePrompt(page);
  const rows = readRows(await frameOf(page));
  check(rows[0] === 'What is your name?', 'A ended the title and left nothing in the name entry');
  await page.keyboard.type('vuq');
  await padPress(page, 0);  // Enter
  await trailStarted(page);
  check(true, 'A in the name entry is Enter');
  await pad(page, 12, true);  // the d-pad's up
  await poll('the trail turned up by the d-pad', async () => {
    const up = await risen(page);
    return { ok: up > 5, seen: up };
  });
  await pad(page, 12, false);
  check(true, 'the d-pad\'s up is the keypad\'s 8');
  await padPress(page, 9);  // Start: the pause key
  await waitPaused(page, true);
  await padPress(page, 0);  // any key goes on
  await waitPaused(page, false);
  check(true, 'Start pauses and A goes on');
  // The left stick past its dead zone turns the trail right.
  await page.evaluate(() => { window.standInPad.axes[0] = 0.9; });
  await frames(page);
  await page.evaluate(() => { window.standInPad.axes[0] = 0; });
  await ended(page);
  const f = await frameOf(page);
  const rightward = [...Array(400).keys()].some((x) => {
    for (let y = 30; y < 190; ++y) if (f.pixels[y * 640 + 201 + x] === 'd' && f.pixels[y * 640 + 202 + x] === 'd' && f.pixels[y * 640 + 203 + x] === 'd') return true;
    return false;
  });
  check(rightward, 'the left stick past its dead zone turned the trail right');
  // A presses "Play again": the page loads anew, the pad still there.
  await Promise.all([page.waitForEvent('load'), page.evaluate(() => { window.standInPad.buttons[0].pressed = true; })]);
  await poll('a new run', async () => {
    const s = await page.evaluate(() => (window.quorvane && !quorvane.ended ? quorvane.framesDrawn : 0));
    return { ok: s > 0, seen: s };
  });
  check(true, 'A presses "Play again"');
  await page.close();
}

// The live region: the prompt when it appears, at Enter only what was typed, a pause
// and its end, and "Hit any key" before any key; "leave this page?" during the run only.
async function liveRun(context, url) {
  const page = await open(context, url);
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.type()); d.dismiss(); });
  await page.keyboard.press('Shift');
  await toNamePrompt(page);
  await waitTranscript(page, (l) => l[l.length - 1] === 'What is your name? ', 'the prompt in the live region');
  await axeClean(page, 'at the name prompt');
  await page.keyboard.type('Ann');
  await page.keyboard.press('Pause');
  await waitTranscript(page, (l) => l.includes('Paused. Press a key, or tap the picture, to go on.'), 'the pause said');
  await page.keyboard.press('KeyX');
  await waitTranscript(page, (l) => l.includes('Going on.'), 'its end said');
  await page.keyboard.press('Enter');
  await waitRow(page, 1, '-'.repeat(80));
  const parts = await page.evaluate(() => {
    const line = [...document.getElementById('transcript').children].find((e) => e.textContent.startsWith('What is your name?'));
    return [...line.childNodes].map((n) => n.textContent);
  });
  check(JSON.stringify(parts) === JSON.stringify(['What is your name? ', 'Ann']),
        `at Enter only what was typed is added to the prompt's line (${JSON.stringify(parts)})`);
  // During the run, closing asks first (and is refused here).
  await page.close({ runBeforeUnload: true });
  await poll('"leave this page?"', async () => ({ ok: dialogs.length === 1, seen: dialogs.join() }));
  check(dialogs[0] === 'beforeunload', 'during a run, closing the page asks "leave this page?"');
  await page.keyboard.press('Control+Pause');
  await waitTranscript(page, (l) => l[l.length - 1] === 'Hit any key to return to system', '"Hit any key" before any key');
  check(true, '"Hit any key to return to system" reaches the live region before any key');
  await poll('the end', async () => {
    if (!(await page.evaluate(() => quorvane.ended))) await page.keyboard.press('Space');
    return { ok: await page.evaluate(() => quorvane.ended), seen: 'not ended' };
  });
  const closed = new Promise((r) => page.once('close', r));
  await page.close({ runBeforeUnload: true });
  await closed;
  check(dialogs.length === 1, 'at the end, the page closes without asking');
}

// A 1 MB paste with audio started: the page answers within a second, one tone at most
// sounds at a time; text after a NUL is taken too.
async function pasteRun(context, url) {
  const page = await open(context, url);
  await page.keyboard.press('Shift');  // the audio starts with a key
  await toNamePrompt(page);
  await page.evaluate(() => quorvane.typeText('ab\0cd'));
  await waitRow(page, 0, 'What is your name? abcd');
  check(true, 'a NUL in pasted text is a character the PC lacks: what follows it is typed too');
  const took = await page.evaluate(async () => {
    const big = 'x'.repeat(1 << 20);
    const start = performance.now();
    quorvane.typeText(big);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return performance.now() - start;
  });
  check(took < 1000, `after a 1 MB paste the page draws again within a second (${took.toFixed(0)} ms)`);
  const sound = await poll('the beeps', async () => {
    const s = await page.evaluate(() => ({ beeps: quorvane.beeps, tones: quorvane.tones, most: quorvane.mostTonesAtOnce }));
    return { ok: s.tones >= 1, seen: JSON.stringify(s), s };
  });
  check(sound.s.most === 1, `the paste's beeps sounded one tone at a time (${JSON.stringify(sound.s)})`);
  await page.close();
}

// A part of the game refused: the end panel says so in one line, within a few seconds.
async function refusedRun(context, url) {
  const part = build === 'threads' ? 'quorvane-threads.worker.js' : 'quorvane-asyncify.wasm';
  await context.route(`**/${part}`, (r) => r.abort());
  const page = await context.newPage();
  await page.goto(url);
  await page.click('#play').catch(() => {});
  const panel = await poll('the end panel', async () => {
    const p = await page.evaluate(() => ({ ended: quorvane.ended, text: document.getElementById('ended-text').textContent,
                                          shown: getComputedStyle(document.getElementById('ended')).display !== 'none' }));
    return { ok: p.ended && p.shown, seen: JSON.stringify(p), p };
  }, 10000);
  check(/^The game (could not|stopped)/.test(panel.p.text) && !panel.p.text.includes('\n'),
        `with ${part} refused, the end panel says in one line: "${panel.p.text}"`);
  await page.close();
}

// The end panel's line once the run has ended, within `ms`.
async function endLine(page, ms) {
  const panel = await poll('the end panel', async () => {
    const p = await page.evaluate(() => ({ ended: quorvane.ended, text: document.getElementById('ended-text').textContent,
                                          shown: getComputedStyle(document.getElementById('ended')).display !== 'none',
                                          cover: quorvane.cover }));
    return { ok: p.ended && p.shown && !p.cover, seen: JSON.stringify(p), p };
  }, ms);
  return panel.p.text;
}

// A worker that cannot be created: a Trusted Types header makes the Worker constructor
// throw. The end panel says so in one line.
async function workerRefusedRun(context, url) {
  await context.route(url, async (route) => {
    const response = await route.fetch();
    const headers = { ...response.headers(), 'content-security-policy': "require-trusted-types-for 'script'" };
    await route.fulfill({ response, headers });
  });
  const page = await context.newPage();
  await page.goto(url);
  await page.click('#play').catch(() => {});
  const text = await endLine(page, 10000);
  check(/^The game could not start: its worker could not be created/.test(text) && !text.includes('\n'),
        `with the worker refused by the document's policy, the end panel says in one line: "${text}"`);
  await page.close();
}

// The game's code never arriving (a request left hanging): after the load's time limit
// the end panel says so in one line.
async function stalledRun(context, url) {
  const part = `quorvane-${build}.wasm`;
  await context.route(`**/${part}`, () => {});  // never answered
  const page = await context.newPage();
  await page.goto(url);
  await page.click('#play').catch(() => {});
  const text = await endLine(page, 40000);
  check(text.startsWith(`The game could not be loaded: ${part} stopped arriving`) && !text.includes('\n'),
        `with ${part} never arriving, the end panel says in one line: "${text}"`);
  await page.close();
}

// The page hidden and shown again. Chromium driven by playwright keeps every page
// visible, headless or headed (a headed one under Xvfb stayed "visible" with another tab
// in front, opened by window.open, Target.createTarget or Ctrl+T, and when minimised),
// so the document's state is stood in for and its event given, as the browser gives it.
const setHidden = (page, hidden) => page.evaluate((hidden) => {
  Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// Hidden while the trail runs, the game pauses and says so; back, a key goes on. Hidden
// at the name prompt, nothing is pressed.
async function hiddenRun(context, url) {
  const page = await open(context, url);
  await page.keyboard.press('Shift');
  await toNamePrompt(page);
  await setHidden(page, true);
  await setHidden(page, false);
  await page.keyboard.type('vuq');
  await waitRow(page, 0, 'What is your name? vuq');
  check(!(await page.evaluate(() => quorvane.paused)), 'hidden at the name prompt, the game is not paused');
  await page.keyboard.press('Enter');
  await trailStarted(page);
  await setHidden(page, true);
  await waitPaused(page, true);
  await waitTranscript(page, (l) => l.includes('Paused. Press a key, or tap the picture, to go on.'), 'the pause said');
  await setHidden(page, false);
  const note = await page.evaluate(() => document.getElementById('hint').textContent);
  check(/hidden/.test(note), `hidden in the bonus game, the game paused and says so ("${note}")`);
  const before = (await frameOf(page)).pixels;
  await page.keyboard.press('KeyX');
  await waitPaused(page, false);
  await poll('the trail going on', async () => ({ ok: (await frameOf(page)).pixels !== before, seen: 'still' }));
  check(true, 'back on the page, a key goes on');
  await page.close();
}

const runs = [settingRun, hintRun, gamepadRun, liveRun, pasteRun, refusedRun, stalledRun, hiddenRun];
if (build === 'threads') runs.push(workerRefusedRun);  // the other build has no worker
runCases(args.page, runs.map((run) => ({ run })));
