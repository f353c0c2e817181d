// The real page in Debian's Chromium, for one build of the game:
//   node page_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES
// Plays the title, the name entry with é, the briefing, a level answered wrong and then
// right, the pause and break keys and buttons, the skip name into the trail with a keypad
// turn, the crash and the end panel; each screen the headless host draws the same is
// compared with the page's frame pixel for pixel.
'use strict';
const { execFileSync } = require('child_process');
const { poll, makeReader, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames) {
  console.error('usage: page_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES');
  process.exit(2);
}

// What the headless host draws; execFileSync throws when the tool fails.
const reference = JSON.parse(execFileSync(args.frames, { maxBuffer: 64 << 20 }).toString());
const readRows = makeReader(reference.font8x16);

const { check, runCases, open } = suite(build);

const frameOf = (page) => page.evaluate(() => window.quorvane.frame());

// The game paused (or went on), as it tells the page.
const waitPaused = (page, want) => poll(`the game ${want ? 'paused' : 'going on'}`, async () => {
  const paused = await page.evaluate(() => quorvane.paused);
  return { ok: paused === want, seen: paused };
});

// "Hit any key" takes keys only after a short settling moment: a key until the run ends.
async function hitAnyKey(page) {
  await poll('the end after "Hit any key"', async () => {
    if (await page.evaluate(() => quorvane.ended)) return { ok: true };
    await page.keyboard.press('Space');
    await page.waitForFunction(() => quorvane.ended, null, { timeout: 300 }).catch(() => {});
    return { ok: await page.evaluate(() => quorvane.ended), seen: 'not ended' };
  });
}

async function waitFrame(page, name) {
  const want = reference[name];
  await poll(`the ${name} frame`, async () => {
    const f = await frameOf(page);
    const diff = [...f.pixels].filter((p, i) => p !== want.pixels[i]).length;
    return { ok: f.width === want.width && f.height === want.height && diff === 0,
             seen: `${f.width}x${f.height}, ${diff} pixels differ` };
  });
  check(true, `the ${name} screen is the headless host's, pixel for pixel`);
}

async function waitRow(page, row, text) {
  const seen = await poll(`row ${row + 1} "${text}"`, async () => {
    const rows = readRows(await frameOf(page));
    return { ok: rows[row] === text, seen: JSON.stringify(rows.slice(0, 8)), rows };
  });
  return seen.rows;
}

// A key as a French keyboard types it: the physical key and the layout's character.
async function frenchKey(page, code, key, keyCode) {
  const cdp = await page.context().newCDPSession(page);
  const base = { code, key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: key, unmodifiedText: key, ...base });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  await cdp.detach();
}

// The picture as the screen shows it, in device pixels: a capture of the page read back
// as palette colour numbers (one hex digit a pixel, "x" for any other colour), compared
// with `expected(x, y)` (colour numbers) for a picture of width x height device pixels.
// The browser may place a box that starts between device pixels a device pixel or two
// away: the offset from the box's place that matches best counts. Chromium's capture
// is in device pixels; an emulated pixel ratio holds only in the session that set it,
// so that one is given.
async function onScreen(page, width, height, expected, session = null) {
  const box = await page.locator('#picture').boundingBox();
  const cdp = session || await page.context().newCDPSession(page);
  const shot = await cdp.send('Page.captureScreenshot', { format: 'png' });
  if (!session) await cdp.detach();
  const seen = await page.evaluate(async (b64) => {
    // Decoded from bytes, not a data: URL, which the page's policy refuses.
    const image = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))]));
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const data = g.getImageData(0, 0, c.width, c.height).data;
    const palette = quorvane.palette();  // the game's own, from its module
    const lookup = new Map(palette.map((rgb, i) => [rgb, i.toString(16)]));
    const pixels = new Array(c.width * c.height);
    for (let i = 0; i < pixels.length; ++i) {
      pixels[i] = lookup.get((data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2]) || 'x';
    }
    return { width: c.width, height: c.height, ratio: devicePixelRatio, pixels: pixels.join('') };
  }, shot.data);
  const left = Math.round(box.x * seen.ratio), top = Math.round(box.y * seen.ratio);
  let best = { wrong: width * height, dx: 0, dy: 0 };
  for (let dy = -2; dy <= 2; ++dy) {
    for (let dx = -2; dx <= 2; ++dx) {
      if (left + dx < 0 || top + dy < 0 || left + dx + width > seen.width || top + dy + height > seen.height) continue;
      let wrong = 0;
      for (let y = 0; y < height; ++y) {
        const row = (top + dy + y) * seen.width + left + dx;
        for (let x = 0; x < width; ++x) if (seen.pixels[row + x] !== expected(x, y)) wrong++;
      }
      if (wrong < best.wrong) best = { wrong, dx, dy };
    }
  }
  return best;
}

async function toNamePrompt(page) {
  await waitFrame(page, 'title');
  await page.keyboard.press('Shift');  // any key-down ends the title's pause; Shift types nothing
  await waitRow(page, 0, 'What is your name?');
}

// The run's end: the panel under the picture, never over it, Break and Pause gone, and
// the last picture still on the canvas, whole.
async function ended(page) {
  await poll('the end of the run', async () => {
    const s = await page.evaluate(() => ({ ended: quorvane.ended, shown: quorvane.shown }));
    return { ok: s.ended && !s.shown, seen: JSON.stringify(s) };
  });
  const panel = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const shown = (id) => document.getElementById(id).checkVisibility({ visibilityProperty: true });
    const picture = box('picture'), panel = box('ended');
    return {
      text: document.getElementById('ended-text').textContent,
      visible: shown('ended'),
      apart: panel.top >= picture.bottom || panel.left >= picture.right,
      controls: shown('break') || shown('pause'),
      kept: quorvane.picture().pixels === quorvane.frame().pixels && !/^0+$/.test(quorvane.frame().pixels),
      sizes: `${quorvane.picture().width}x${quorvane.picture().height} for ${quorvane.frame().width}x${quorvane.frame().height}`,
    };
  });
  check(panel.visible && panel.text === 'The game has ended.', 'the end panel says the game has ended');
  check(panel.apart, 'the end panel stands below the picture, not over it');
  check(!panel.controls, 'Break and Pause are gone after the end');
  check(panel.kept, `the last picture stays on the canvas, whole (${panel.sizes})`);
}

async function quizRun(context, url) {
  const page = await open(context, url);
  check(await page.title() === 'Quorvane', 'the page is titled Quorvane');
  check(await page.evaluate(() => quorvane.build) === build, `the page chose the ${build} build`);
  await toNamePrompt(page);

  await page.keyboard.type('Zo');
  await frenchKey(page, 'Digit2', 'é', 50);
  await waitFrame(page, 'name');
  const shown = await page.evaluate(() => quorvane.picture().pixels === quorvane.frame().pixels);
  check(shown, 'at 640x480 the canvas shows the frame exactly');
  // At a size the frame does not divide, a change after the whole picture (typed again
  // over the still tiles, on the patch): the screen shows what the page computed.
  await page.setViewportSize({ width: 1000, height: 800 });
  await poll('the picture at 1000x750', async () => {
    const p = await page.evaluate(() => {
      const shown = quorvane.pictureImage();
      return `${shown.width}x${shown.height}`;
    });
    return { ok: p === '1000x750', seen: p };
  });
  // A late relayout of the new size draws the whole picture again (no patch): typed
  // again until the change is the last thing drawn. The é is seen erased before it is
  // typed again, so the wait for the name's frame waits for the é's redraw, not for the
  // frame already on screen.
  for (let i = 0; i < 5 && !(await page.evaluate(() => quorvane.patchShown())); ++i) {
    await page.keyboard.press('Backspace');
    await waitRow(page, 0, 'What is your name? Zo');
    await frenchKey(page, 'Digit2', 'é', 50);
    await waitFrame(page, 'name');
  }
  const computed = await page.evaluate(() => ({ patch: quorvane.patchShown(), ...quorvane.picture() }));
  const smooth = await onScreen(page, 1000, 750, (x, y) => computed.pixels[y * 1000 + x]);
  check(computed.patch && smooth.wrong === 0 && computed.pixels.includes('x'),
        `at 1000x750 the screen shows the tiles and their patch as computed, blends and all ` +
        `(patch shown: ${computed.patch}; ${smooth.wrong} pixels differ, placed ${smooth.dx},${smooth.dy})`);
  await page.setViewportSize({ width: 640, height: 520 });
  await page.keyboard.press('Enter');
  await waitFrame(page, 'briefing');
  // Twice the size, in CSS pixels and then in device pixels: on the screen, each PC
  // pixel is a sharp 2x2 block.
  const brief = reference.briefing.pixels;
  const doubledIsSharp = async (how, session) => {
    const expected = (x, y) => brief[(y >> 1) * 640 + (x >> 1)];
    await poll(`the picture at 1280x960 (${how})`, async () => {
      const box = await page.locator('#picture').boundingBox();
      const ratio = await page.evaluate(() => devicePixelRatio);
      const size = `${box.width * ratio}x${box.height * ratio}`;
      return { ok: size === '1280x960', seen: size };
    });
    const p = await onScreen(page, 1280, 960, expected, session);
    check(p.wrong === 0, `${how}, each PC pixel is a 2x2 block of its colour on the screen ` +
          `(${p.wrong} pixels differ, placed ${p.dx},${p.dy} device pixels from the box)`);
  };
  await page.setViewportSize({ width: 1280, height: 1000 });
  await doubledIsSharp('in a page twice the size');
  await page.setViewportSize({ width: 640, height: 520 });
  const cdp = await page.context().newCDPSession(page);
  // Chromium does not always fire the resolution query's change for an emulated ratio
  // alone, so the page's height changes by a pixel with it.
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 640, height: 521, deviceScaleFactor: 2, mobile: false });
  await doubledIsSharp('at a device pixel ratio of 2', cdp);
  await cdp.send('Emulation.clearDeviceMetricsOverride');
  await cdp.detach();
  // Playwright takes a size it set before as no change: another size first.
  await page.setViewportSize({ width: 640, height: 500 });
  await page.setViewportSize({ width: 640, height: 520 });

  await page.keyboard.press('Space');
  await poll('the cleared screen', async () => {
    const f = await frameOf(page);
    return { ok: /^0+$/.test(f.pixels), seen: 'not yet black' };
  });
  await page.keyboard.press('Shift');  // ends the 2 second pause

  // Level 1 takes away a whole step each term: the answer is the first minus three steps.
  const round = async () => {
    const rows = await waitRow(page, 6, 'What does ?=?');
    check(rows[0] === "ZOé's Super Computer", `the header names the player (${rows[0]})`);
    const terms = rows[5].split(',').slice(0, 3).map(Number);
    return terms[0] - 3 * (terms[0] - terms[1]);
  };
  let answer = await round();
  await page.keyboard.type(String(answer + 1));
  await page.keyboard.press('Enter');
  await waitRow(page, 7, 'Invalid Password!');
  check(true, 'a wrong answer is an invalid password');
  await page.keyboard.press('Shift');
  await poll('the round again', async () => {
    const rows = readRows(await frameOf(page));
    return { ok: rows[6] === 'What does ?=?' && rows[7] === '', seen: JSON.stringify(rows.slice(0, 8)) };
  });
  answer = await round();
  await page.keyboard.type(String(answer));
  await page.keyboard.press('Enter');
  await waitRow(page, 7, 'Password Accepted!');
  check(true, 'the right answer is accepted');
  await page.keyboard.press('Shift');
  await poll('the next round', async () => {
    const rows = readRows(await frameOf(page));
    return { ok: rows[3] === 'Remaining: 2 /2' && rows[6] === 'What does ?=?', seen: rows[3] };
  });

  // Paused, the key that ends the pause is swallowed: the pause key, Ctrl+Num Lock, the button.
  const pauses = [
    ['the pause key', () => page.keyboard.press('Pause')],
    ['Ctrl+Num Lock', () => page.keyboard.press('Control+NumLock')],
    ['the pause button', () => page.click('#pause')],
  ];
  let typed = '';
  for (const [how, pause] of pauses) {
    await pause();
    await waitPaused(page, true);
    await page.keyboard.press('Digit5');
    await waitPaused(page, false);
    await page.keyboard.press('Digit7');
    typed += '7';
    const rows = await waitRow(page, 6, `What does ?=? ${typed}`);
    check(!rows[6].includes('5'), `${how} pauses, and the key that resumes enters nothing`);
  }

  await page.keyboard.press('Control+Pause');
  await waitRow(page, 6, `What does ?=? ${typed}*Break*`);
  await waitRow(page, 7, 'Hit any key to return to system');
  check(true, 'Ctrl+Pause is the break key: "*Break*"');
  await hitAnyKey(page);
  await ended(page);
  await page.close();
}

async function breakRun(context, url) {
  const page = await open(context, url);
  await toNamePrompt(page);
  // Full screen by Alt+Enter and by the button; the game sees neither (the break frame
  // below has nothing typed).
  const fullScreen = () => page.evaluate(() => (document.fullscreenElement || {}).tagName || '');
  const waitFullScreen = (want) => poll(`full screen ${want ? 'on' : 'off'}`, async () => {
    const element = await fullScreen();
    return { ok: want ? element === 'HTML' : element === '', seen: element };
  });
  await page.keyboard.press('Alt+Enter');
  await waitFullScreen(true);
  await page.keyboard.press('Alt+Enter');
  await waitFullScreen(false);
  const label = () => page.evaluate(() => document.getElementById('fullscreen').textContent);
  await page.click('#fullscreen');
  await waitFullScreen(true);
  await poll('the button saying it leaves full screen', async () => {
    const l = await label();
    return { ok: l === 'Leave full screen', seen: l };
  });
  await page.click('#fullscreen');
  await waitFullScreen(false);
  await poll('the button saying it goes full screen', async () => {
    const l = await label();
    return { ok: l === 'Full screen', seen: l };
  });
  check(true, 'the full-screen button says which way it goes');
  check(true, 'Alt+Enter and the full-screen button toggle full screen');
  // The browser keeps its zoom keys: the game sees none of them.
  await page.evaluate(() => {
    window.zoomKept = [];
    window.addEventListener('keydown', (e) => { if (e.ctrlKey && e.key !== 'Control') window.zoomKept.push(!e.defaultPrevented); });
  });
  for (const k of ['Control+Equal', 'Control+Minus', 'Control+Digit0']) await page.keyboard.press(k);
  const kept = await page.evaluate(() => window.zoomKept);
  check(kept.length === 3 && kept.every(Boolean), `Ctrl+plus, Ctrl+minus and Ctrl+0 stay the browser's (${kept})`);
  // The entry refuses the cursor's up arrow with a beep.
  await page.keyboard.press('ArrowUp');
  const beeped = await poll('the beep', async () => {
    const b = await page.evaluate(() => ({ beeps: quorvane.beeps, tones: quorvane.tones }));
    return { ok: b.beeps === 1 && b.tones === 1, seen: JSON.stringify(b) };
  });
  check(beeped.ok, 'a refused key beeps, through the audio output');
  await page.keyboard.press('Control+ScrollLock');
  await waitFrame(page, 'break');
  await hitAnyKey(page);
  await ended(page);

  await page.click('#new-run');
  await poll('a new run', async () => {
    const s = await page.evaluate(() => (window.quorvane ? quorvane.framesDrawn : 0));
    return { ok: s > 0, seen: s };
  });
  check(!(await page.evaluate(() => quorvane.cover)), 'the new run comes without the cover');
  await toNamePrompt(page);
  check(true, 'the end panel\'s button starts a new run');
  await page.click('#break');
  const armed = await page.evaluate(() => ({ label: document.getElementById('break').textContent, ended: quorvane.ended }));
  const rows = readRows(await frameOf(page));
  check(armed.label === 'Press again to break' && rows[0] === 'What is your name?' && !rows[1],
        `one press of Break asks for a second (${armed.label}) and breaks nothing`);
  // Unanswered, the first press lapses: the next one asks again.
  await poll('the Break button lapsing', async () => {
    const label = await page.evaluate(() => document.getElementById('break').textContent);
    return { ok: label === 'Break', seen: label };
  }, 6000);
  await page.click('#break');
  const again = await page.evaluate(() => document.getElementById('break').textContent);
  check(again === 'Press again to break' && readRows(await frameOf(page))[0] === 'What is your name?',
        'a press of Break after the first lapsed asks again');
  await page.click('#break');
  await waitFrame(page, 'break');
  check(true, 'the break button\'s second press breaks');
  await page.close();
}

async function trailRun(context, url) {
  const page = await open(context, url);
  await toNamePrompt(page);
  await page.evaluate(() => {
    window.keyUpPrevented = {};
    window.addEventListener('keyup', (e) => { window.keyUpPrevented[e.code] = e.defaultPrevented; }, true);
  });
  await page.keyboard.type('vuq');
  await page.keyboard.press('Enter');
  await poll('the trail', async () => {
    const f = await frameOf(page);
    return { ok: f.width === 640 && f.pixels[200 * 640 + 240] !== '0', seen: f.width };
  });
  // Drawn step by step, only what changed each time: the picture shown is what drawing
  // the whole frame again gives, at the frame's size, at a size it does not divide (a
  // still tiles and a patch over what changes), and at twice the size (where the canvas
  // holds the frame and the browser enlarges it).
  for (const [width, height, size, canvas] of [[640, 520, '640x480', '640x480'], [1000, 800, '1000x750', '1x1'],
                                               [1280, 1000, '640x480', '640x480']]) {
    await page.setViewportSize({ width, height });
    await poll(`the picture at ${size}`, async () => {
      const c = await page.evaluate(() => {
        const shown = quorvane.pictureImage(), canvas = document.getElementById('picture');
        return `${shown.width}x${shown.height}, canvas ${canvas.width}x${canvas.height}`;
      });
      return { ok: c === `${size}, canvas ${canvas}`, seen: c };
    });
    // Two more frames of the trail drawn at this size.
    const drawn = await page.evaluate(() => quorvane.framesDrawn);
    await poll('the trail drawn at this size', async () => {
      const n = await page.evaluate(() => quorvane.framesDrawn);
      return { ok: n >= drawn + 2, seen: n - drawn };
    });
    const same = await page.evaluate(() => {
      const drawn = quorvane.pictureImage().data;
      quorvane.redraw();
      const whole = quorvane.pictureImage().data;
      return drawn.length === whole.length && drawn.every((v, i) => v === whole[i]);
    });
    check(same, `while the trail runs at ${width}x${height}, the picture (${size}) is the whole frame drawn again`);
  }
  await page.setViewportSize({ width: 640, height: 520 });
  check(await page.evaluate(() => quorvane.picture().pixels === quorvane.frame().pixels),
        'while the trail runs, the canvas shows the frame exactly');
  await page.keyboard.down('Numpad8');
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await page.keyboard.up('Numpad8');
  const prevented = await page.evaluate(() => window.keyUpPrevented);
  check(prevented.Enter === true && prevented.Numpad8 === false,
        `losing the focus released the held key (its later release is nobody's): ${JSON.stringify(prevented)}`);
  await ended(page);
  const f = await frameOf(page);
  // The turn: a column lit all the way from the start row up to near the top bound,
  // and the start row dark a little to its right (the trail left it there).
  const lit = (x, y) => f.pixels[y * 640 + x] !== '0';
  let column = -1;
  for (let x = 201; x < 630 && column < 0; ++x) {
    let up = true;
    for (let y = 40; y < 200 && up; ++y) up = lit(x, y);
    if (up && !lit(x + 5, 200)) column = x;
  }
  check(column > 0, `the keypad 8 turned the trail up (at x=${column}) until it crashed`);
  await page.close();
}

async function skipRun(context, url) {
  const page = await open(context, url);
  await toNamePrompt(page);
  // Typed as text without key events, as an on-screen keyboard gives it.
  await page.evaluate(() => quorvane.typeText('vuq'));
  await waitRow(page, 0, 'What is your name? vuq');
  await page.keyboard.press('Enter');
  await ended(page);
  await waitFrame(page, 'game_over');
  await page.close();
}

runCases(args.page, [quizRun, breakRun, trailRun, skipRun].map((run) => ({ run })));
