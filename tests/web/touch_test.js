// The page played by touch alone, in Debian's Chromium with touch emulation, for one
// build of the game:
//   node touch_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES --out DIR
// A phone in portrait plays the whole game: the name and every answer typed through the
// device's keyboard (keys with no name, then input or composition events), the keypad
// for every other key, the trail steered with taps, a finger held on one key while
// another presses a second, two keys pressed at once. A phone in landscape plays the
// skip name into the trail. A desktop window shows the keypad only when asked. The live
// region holds the console's text in order. Screenshots of both orientations go to --out.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { poll, makeReader, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames || !args.out) {
  console.error('usage: touch_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES --out DIR');
  process.exit(2);
}
fs.mkdirSync(args.out, { recursive: true });

// What the headless host draws; execFileSync throws when the tool fails.
const reference = JSON.parse(execFileSync(args.frames, { maxBuffer: 64 << 20 }).toString());
const readRows = makeReader(reference.font8x16);

const { check, runCases, open } = suite(build);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The touches given have been handled and what they did is on the screen: the page's
// handlers ran before the touch's dispatch returned, and two animation frames have gone.
const settled = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const frameOf = (page) => page.evaluate(() => window.quorvane.frame());

const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
const portrait = { width: 390, height: 844 };
const landscape = { width: 844, height: 390 };

// The page, with a DevTools session on it for touches by hand.
async function openWithCdp(context, url) {
  const page = await open(context, url);
  const cdp = await context.newCDPSession(page);
  return { page, cdp };
}

async function waitRow(page, row, test, what) {
  const seen = await poll(what || `row ${row + 1} "${test}"`, async () => {
    const rows = readRows(await frameOf(page));
    const ok = typeof test === 'string' ? rows[row] === test : rows[row] !== undefined && test(rows[row]);
    return { ok, seen: JSON.stringify(rows.slice(0, 9)), rows };
  });
  return seen.rows;
}

async function sameAs(page, name) {
  const f = await frameOf(page);
  return f.width === reference[name].width && f.pixels === reference[name].pixels;
}

// The live region's lines, as a screen reader has them.
const transcript = (page) =>
  page.evaluate(() => [...document.querySelectorAll('#transcript > div')].map((d) => d.textContent));
async function waitTranscript(page, test, what) {
  return (await poll(what, async () => {
    const lines = await transcript(page);
    return { ok: test(lines), seen: JSON.stringify(lines.slice(-4)), lines };
  })).lines;
}

const box = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
}, selector);
const keyOf = { 8: '#keypad [data-code="Numpad8"]', 4: '#keypad [data-code="Numpad4"]',
                6: '#keypad [data-code="Numpad6"]', 2: '#keypad [data-code="Numpad2"]' };
const centre = (b) => ({ x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 });

// Fingers on the screen: each call gives all the points now touching, by id; the
// browser makes one touch event per point that came, moved or went.
async function touch(cdp, points) {
  const type = points.length === 0 ? 'touchEnd' : 'touchStart';
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}
async function tap(cdp, page, selector) {
  const c = centre(await box(page, selector));
  await touch(cdp, [{ x: c.x, y: c.y, id: 1 }]);
  await touch(cdp, []);
}
const tapKey = (cdp, page, n) => tap(cdp, page, keyOf[n]);

// The device's keyboard: a key event with no usable key (as a phone's keyboard sends),
// then the text as input events; editing keys as the editing command the field runs.
const unnamed = { key: 'Unidentified', code: '', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 };
async function softType(cdp, text) {
  for (const ch of text) {
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...unnamed });
    await cdp.send('Input.insertText', { text: ch });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...unnamed });
  }
}
async function softCommand(cdp, command) {
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...unnamed, commands: [command] });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...unnamed });
}
const softBackspace = (cdp) => softCommand(cdp, 'deleteBackward');
const softEnter = (cdp) => softCommand(cdp, 'insertNewline');
// Some device keyboards name Enter and Backspace but give them no physical key.
async function namedKey(cdp, key, keyCode) {
  const event = { key, code: '', windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...event });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
}
// An input method composing: the text changes as it is composed, then is committed.
async function compose(cdp, steps) {
  for (const text of steps) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  }
  await cdp.send('Input.insertText', { text: steps[steps.length - 1] });
}

// What the device's keyboard is asked for: the field's type and input mode.
const fieldKind = (page) => page.evaluate(() => {
  const f = document.getElementById('typing');
  return `${f.type}/${f.getAttribute('inputmode') || ''}`;
});
const typingFocused = (page) => page.evaluate(() => document.activeElement === document.getElementById('typing'));

// Taps the picture during an entry: the device's keyboard comes up (the field has focus).
async function bringUpKeyboard(cdp, page) {
  await tap(cdp, page, '#picture');
  await poll('the typing field focused', async () => ({ ok: await typingFocused(page), seen: 'not focused' }));
}

async function layout(page, orientation) {
  const v = page.viewportSize();
  const picture = await box(page, '#picture');
  const keypad = await box(page, '#keypad');
  const bar = await box(page, '#bar');
  const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
  const keys = await Promise.all(Object.values(keyOf).map((s) => box(page, s)));
  const buttons = await Promise.all(['#break', '#pause', '#fullscreen', '#keypad-toggle'].map((s) => box(page, s)));
  check(keypad.width > 0 && apart(picture, keypad) && apart(picture, bar),
        `${orientation}: the keypad is shown and covers nothing of the picture`);
  if (orientation === 'portrait') {
    check(Math.abs(picture.width - v.width) < 1 && keypad.top >= picture.bottom,
          `portrait: the picture fills the width (${picture.width} of ${v.width}), the keypad below it`);
  } else {
    check(Math.abs(picture.height - v.height) < 1 && keypad.left >= picture.right,
          `landscape: the picture fills the height (${picture.height} of ${v.height}), the keypad beside it`);
  }
  check(bar.bottom <= v.height + 0.5 && keypad.bottom <= v.height + 0.5, `${orientation}: the controls fit the screen`);
  const small = [...keys, ...buttons].filter((b) => b.width < 44 || b.height < 44).length;
  check(small === 0, `${orientation}: the keypad keys and the buttons are sized for a finger (${small} smaller than 44px)`);
  // The picture stays sharp: it has a pixel for each of the screen's.
  const sharp = await page.evaluate(() => {
    const shown = quorvane.pictureImage();
    const r = document.getElementById('picture').getBoundingClientRect();
    return Math.abs(shown.width - r.width * devicePixelRatio) < 1 && Math.abs(shown.height - r.height * devicePixelRatio) < 1;
  });
  check(sharp, `${orientation}: the picture has the screen's own pixels`);
}

// Swipes over the picture and the keypad and double-taps the picture: nothing scrolls
// or zooms.
// `afterSwipes`, if given, runs between the swipes and the taps.
async function noScroll(cdp, page, what, afterSwipes = async () => {}) {
  const p = centre(await box(page, '#picture'));
  const k = centre(await box(page, '#keypad'));
  for (const [from, dx, dy] of [[p, 0, 200], [p, 0, -200], [p, -150, 0], [k, 0, 150]]) {
    await touch(cdp, [{ x: from.x, y: from.y, id: 3 }]);
    for (let i = 1; i <= 5; ++i) {
      const to = { x: from.x + dx * i / 5, y: from.y + dy * i / 5, id: 3 };
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [to] });
    }
    await touch(cdp, []);
  }
  await afterSwipes();
  await tap(cdp, page, '#picture');
  await tap(cdp, page, '#picture');
  await settled(page);
  const s = await page.evaluate(() => ({
    x: scrollX, y: scrollY, top: document.scrollingElement.scrollTop,
    scale: visualViewport.scale, offset: visualViewport.offsetTop,
    high: document.documentElement.scrollHeight <= innerHeight,
  }));
  check(s.x === 0 && s.y === 0 && s.top === 0 && s.scale === 1 && s.offset === 0 && s.high,
        `${what}: swipes and a double tap neither scroll nor zoom the page (${JSON.stringify(s)})`);
}

// The trail, read off the frame: pixels lit since an earlier frame, and the way the
// newest of them runs.
const kDirections = { N: [0, -1], S: [0, 1], L: [-1, 0], R: [1, 0] };
function newlyLit(before, after) {
  const out = [];
  for (let i = 0; i < after.pixels.length; ++i) {
    if (after.pixels[i] !== '0' && before.pixels[i] === '0') out.push([i % 640, Math.floor(i / 640)]);
  }
  return out;
}
// Does `act`, then waits until the trail's head has run `length` pixels the way `dir`
// says since `from` (the frame and head before).
async function steer(page, from, dir, act, what, length = 10) {
  await act();
  const [dx, dy] = kDirections[dir];
  const lit = (f, x, y) => f.pixels[y * 640 + x] !== '0';
  const seen = await poll(what, async () => {
    const f = await frameOf(page);
    const fresh = newlyLit(from.frame, f);
    if (fresh.length < length) return { ok: false, seen: `${fresh.length} new pixels` };
    let tip = fresh[0];
    const away = ([x, y]) => Math.abs(x - from.head[0]) + Math.abs(y - from.head[1]);
    for (const p of fresh) if (away(p) > away(tip)) tip = p;
    let run = 0;
    while (run < length && lit(f, tip[0] - run * dx, tip[1] - run * dy)) ++run;
    const onward = (tip[0] - from.head[0]) * dx + (tip[1] - from.head[1]) * dy > 0;
    return { ok: run === length && onward, seen: `head ${tip} from ${from.head}, ${run} lit behind it, ${fresh.length} new`, f, tip };
  });
  check(true, what);
  return { frame: seen.f, head: seen.tip };
}

// The fourth term, as the player works it out from the three shown.
function fourthTerm(level, terms) {
  const [a, b, c] = terms;
  const f = Math.fround;
  if (terms.some((t) => !Number.isFinite(t))) return NaN;
  switch (level) {
    case 1: return c - (a - b);
    case 2: return c + (b - a);
    case 3: {
      if (a === 0) return 0;
      const d = Math.round(a / b);
      return f(f(f(a / d) / d) / d);
    }
    default: return a === 0 ? 0 : c * Math.round(b / a);
  }
}
const typedForm = (x) => (Number.isInteger(x) ? String(x) : x.toFixed(12));

// One round by touch: the picture tapped, the answer typed on the device's keyboard.
// Returns what the round showed and whether the answer was taken.
async function round(cdp, page, wrong) {
  const rows = await waitRow(page, 6, 'What does ?=?');
  const level = Number(rows[2].match(/^Bypass security (\d)/)[1]);
  const terms = rows[5].split(',').slice(0, 3).map(Number);
  const answer = fourthTerm(level, terms);
  const typed = Number.isFinite(answer) ? typedForm(wrong ? answer + 1 : answer) : '1';
  await bringUpKeyboard(cdp, page);
  if (wrong) {
    const kind = await fieldKind(page);
    check(kind === 'number/', `an answer brings up a number field's keyboard, with digits, point and minus (${kind})`);
  }
  await softType(cdp, typed);
  await waitRow(page, 6, `What does ?=? ${typed}`);
  await softEnter(cdp);
  const after = await waitRow(page, 7, (r) => r === 'Password Accepted!' || r === 'Invalid Password!', 'the verdict');
  const accepted = after[7] === 'Password Accepted!';
  if (Number.isFinite(answer)) check(accepted === !wrong, `level ${level}: ${typed} for ${rows[5]} is ${after[7]}`);
  return { rows, typed, accepted, verdict: after[7] };
}

async function portraitRun(context, url) {
  const { page, cdp } = await openWithCdp(context, url);
  await layout(page, 'portrait');

  // The title: a tap on the picture does nothing (no key ends the pause), nor does a long press.
  await tap(cdp, page, '#picture');
  const longPress = await page.evaluate(() => {
    const p = document.getElementById('picture');
    return !p.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  });
  await settled(page);
  check(await sameAs(page, 'title') && !(await typingFocused(page)),
        'a tap on the picture outside an entry does nothing: the title stays, no keyboard comes up');
  check(longPress, 'a long press\'s menu is refused over the picture');
  const title = await waitTranscript(page, (l) => l.length >= 3, 'the title in the live region');
  check(title[0] === 'Quorvane' && title[1] === 'RP Rating: 6+' && title[2].length > 0 && title.length === 3,
        `the live region holds the title's three lines (${JSON.stringify(title)})`);
  await tapKey(cdp, page, 2);  // a key: the title's pause ends
  await waitRow(page, 0, 'What is your name?');
  const prompt = await waitTranscript(page, (l) => l[l.length - 1] === 'What is your name? ', 'the prompt');
  check(prompt.length === 4, 'the prompt is read before anything is typed');

  // The name on the device's keyboard: keys with no name then input events, a
  // composed é, a character the PC lacks (enters nothing), a Backspace.
  await bringUpKeyboard(cdp, page);
  const field = await page.evaluate(() => {
    const f = document.getElementById('typing');
    return ['autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck'].map((a) => f.getAttribute(a)).join();
  });
  const [fieldBox, pictureBox] = [await box(page, '#typing'), await box(page, '#picture')];
  check(field === 'off,off,off,false' && fieldBox.top >= pictureBox.bottom,
        `the field typed into lies off the picture, with no correction, capitals or suggestions (${field})`);
  const nameKind = await fieldKind(page);
  check(nameKind === 'text/text', `the name brings up the letters (${nameKind})`);
  await softType(cdp, 'Zox');
  await waitRow(page, 0, 'What is your name? Zox');
  await softBackspace(cdp);
  await waitRow(page, 0, 'What is your name? Zo');
  check(true, 'Backspace from the device\'s keyboard rubs out');
  await compose(cdp, ['e', 'é']);
  await softType(cdp, '€');
  await waitRow(page, 0, 'What is your name? Zoé');
  check(true, 'a composed é enters as é; € (not on the PC) enters nothing');
  await page.screenshot({ path: path.join(args.out, `portrait-${build}.png`) });
  await softEnter(cdp);
  await waitRow(page, 1, '-'.repeat(80));
  check(true, 'Enter from the device\'s keyboard ends the entry');
  await poll('the keyboard put away', async () => ({ ok: !(await typingFocused(page)), seen: 'still focused' }));

  // The briefing waits for a key: a swipe is none; a tap on the picture is that key (the
  // second tap of the double tap then falls in the pause after it, where it is nothing).
  const briefing = await waitRow(page, 12, 'Press any key to continue');
  await noScroll(cdp, page, 'portrait', async () => {
    await settled(page);
    check(await page.evaluate(() => quorvane.anyKeyTaps) === 0 &&
          JSON.stringify(readRows(await frameOf(page))) === JSON.stringify(briefing), 'the swipes gave no key');
  });
  await poll('the cleared screen', async () => ({ ok: /^0+$/.test((await frameOf(page)).pixels), seen: 'not black' }));
  check(!(await typingFocused(page)), 'a tap on the picture at the key wait is that key, and brings up no keyboard');
  await tapKey(cdp, page, 8);  // the pause after it

  // Four levels, two rounds each, the first answered wrong once.
  const first = await round(cdp, page, true);
  check(first.rows[0] === "ZOé's Super Computer", `the typed name reaches the header (${first.rows[0]})`);
  const lines = await waitTranscript(page, (l) => l.includes(first.verdict), 'the verdict in the live region');
  const at = (text, from = 0) => lines.indexOf(text, from);
  const name = at('What is your name? Zoé');
  // (The term to find, "?", is read in words.)
  const sequence = at(first.rows[5].trimEnd().replace(/, \?$/, ', question mark'), name);
  const answered = at(`What does the question mark equal? ${first.typed}`, sequence);
  const verdict = at('Invalid Password!', answered);
  check(name === 3 && sequence > name && answered === sequence + 1 && verdict === answered + 1,
        `the live region holds the name prompt with the name, then the round's sequence, entry and verdict, in order (${name}, ${sequence}, ${answered}, ${verdict})`);
  for (let passed = 0; passed < 8;) {
    await tapKey(cdp, page, 8);  // ends the verdict's pause
    if ((await round(cdp, page, false)).accepted) ++passed;
  }
  await waitTranscript(page, (l) => l[l.length - 1] === 'And so Peace would eventually come...', 'the finale');
  await tapKey(cdp, page, 8);
  await waitTranscript(page, (l) => l[l.length - 1] === 'VUQ', 'the unlock screen');
  check(true, 'the four levels are passed by touch');
  await tapKey(cdp, page, 8);

  // The trail: taps steer it; a finger held on 6 while another presses 2 gives both.
  let trail = await poll('the trail', async () => {
    const f = await frameOf(page);
    return { ok: f.width === 640 && f.pixels[200 * 640 + 215] !== '0', seen: f.width, f };
  });
  trail = { frame: trail.f, head: [215, 200] };
  trail = await steer(page, trail, 'N', () => tapKey(cdp, page, 8), 'a tap on 8 turns the trail up');
  const six = centre(await box(page, keyOf[6]));
  const two = centre(await box(page, keyOf[2]));
  trail = await steer(page, trail, 'R', () => touch(cdp, [{ ...six, id: 1 }]), 'a finger down on 6 turns it right');
  trail = await steer(page, trail, 'S', () => touch(cdp, [{ ...six, id: 1 }, { ...two, id: 2 }]),
                      'with 6 still held, a second finger on 2 turns it down');
  const held = await page.evaluate(() => [...document.querySelectorAll('#keypad .held')].map((b) => b.dataset.code));
  check(held.join() === 'Numpad6,Numpad2', `both keys are held (${held})`);
  await touch(cdp, []);

  // The same two keys at once, as the desktop takes two keys in one delay: the game
  // paused, 6 and 2 together, then the pause ended: Right, the lower key number, wins.
  // Still: no change over 150 ms, 15 steps of the trail (a lower bound, not a wait).
  const still = async () => {
    const a = await frameOf(page);
    await sleep(150);
    return a.pixels === (await frameOf(page)).pixels;
  };
  await tap(cdp, page, '#pause');
  const highlighted = await page.evaluate(() => getComputedStyle(document.getElementById('pause')).backgroundColor);
  check(highlighted === 'rgb(51, 51, 51)', `the tapped Pause button keeps no highlight (${highlighted})`);
  await poll('the trail paused', async () => ({ ok: await still(), seen: 'still moving' }));
  await touch(cdp, [{ ...six, id: 1 }, { ...two, id: 2 }]);
  await touch(cdp, []);
  check(await still(), 'the pause button pauses the trail, and the keypad\'s keys do not end the pause');
  trail = await steer(page, trail, 'R', () => tap(cdp, page, '#pause'),
                      'the same two keys at once (6 with 2) turn it right, as on the desktop');

  await poll('the end of the run', async () => {
    const s = await page.evaluate(() => ({ ended: quorvane.ended, shown: quorvane.shown }));
    return { ok: s.ended && !s.shown, seen: JSON.stringify(s) };
  });
  const end = await transcript(page);
  check(end[end.length - 1] === 'Game Over!!!', 'the whole game is played by touch: "Game Over!!!" ends it');
  const again = await box(page, '#new-run');
  const picture = await box(page, '#picture');
  check(again.width >= 44 && again.height >= 44 && again.top >= picture.bottom,
        `"Play again" is sized for a finger (${again.width}x${again.height}) and stands below the picture`);
  await page.close();
}

async function landscapeRun(context, url) {
  const { page, cdp } = await openWithCdp(context, url);
  await layout(page, 'landscape');
  await tapKey(cdp, page, 2);
  await waitRow(page, 0, 'What is your name?');
  await bringUpKeyboard(cdp, page);
  // A browser that lets the field change before it says so: the change is what was typed.
  await page.evaluate(() => {
    const f = document.getElementById('typing');
    f.value += 'v';
    f.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: 'v' }));
  });
  await waitRow(page, 0, 'What is your name? v');
  check(true, 'landscape: text that changed the field before an input event enters once');
  await softType(cdp, 'uqx');
  await namedKey(cdp, 'Backspace', 8);
  await waitRow(page, 0, 'What is your name? vuq');
  await namedKey(cdp, 'Enter', 13);
  let trail = await poll('the trail', async () => {
    const f = await frameOf(page);
    return { ok: f.width === 640 && f.pixels[200 * 640 + 215] !== '0', seen: f.width, f };
  });
  await noScroll(cdp, page, 'landscape (the trail running)');
  check(true, 'landscape: Backspace and Enter named with no physical key rub out and end the entry (the skip name)');
  trail = { frame: trail.f, head: [215, 200] };
  trail = await steer(page, trail, 'S', () => tapKey(cdp, page, 2), 'landscape: a tap on 2 turns the trail down');
  await page.screenshot({ path: path.join(args.out, `landscape-${build}.png`) });
  await steer(page, trail, 'L', () => tapKey(cdp, page, 4), 'landscape: a tap on 4 turns it left');
  await page.close();
}

async function desktopRun(context, url) {
  const page = await open(context, url);
  const shown = () => page.evaluate(() => getComputedStyle(document.getElementById('keypad')).display !== 'none');
  const picture = await box(page, '#picture');
  check(!(await shown()) && picture.width === 640 && picture.height === 480,
        'on a desktop the keypad is hidden and the picture keeps its 640x480');
  await page.click('#keypad-toggle');
  await poll('the keypad shown beside the picture', async () => {
    const p = await box(page, '#picture');
    const k = await box(page, '#keypad');
    return { ok: (await shown()) && k.left >= p.right, seen: JSON.stringify([p, k]) };
  });
  check(true, 'asked for, the keypad comes beside the picture');
  await page.click('#keypad-toggle');
  await poll('the keypad hidden', async () => ({ ok: !(await shown()), seen: 'shown' }));
  check(true, 'the keypad button hides it again');
  await page.close();
}

runCases(args.page, [
  { run: portraitRun, viewport: portrait, device: phone },
  { run: landscapeRun, viewport: landscape, device: phone },
  { run: desktopRun, viewport: { width: 640, height: 520 }, device: {} },
]);
