// Game controllers on the page, in Debian's Chromium, for one build of the game:
//   node gamepad_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES --cases CONTROLLER_CASES
// The "Controllers" setting: off, the page never listens for controllers nor asks for
// them; ticked, it listens, and the choice is remembered across a reload. Then the
// controller map's table (controller_cases, the desktop's map) driven through the page's
// Gamepad API, a stand-in navigator.getGamepads with dispatched gamepadconnected events:
// after each reading the page holds the controls the desktop's map holds, so it sends the
// same presses and releases.
'use strict';
const { execFileSync } = require('child_process');
const { poll, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames || !args.cases) {
  console.error('usage: gamepad_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES --cases CONTROLLER_CASES');
  process.exit(2);
}
const table = JSON.parse(execFileSync(args.cases).toString());
const { check, runCases, open } = suite(build);

// Stand-in controllers, set by the test and read by the page's poll; and a count of the
// page's asking for them and listening for them.
const kStandIn = () => {
  window.standIn = { pads: [], asked: 0, listeners: 0 };
  navigator.getGamepads = () => {
    window.standIn.asked++;
    const list = [null, null, null, null];
    for (const p of window.standIn.pads) list[p.index] = p;
    return list;
  };
  const add = window.addEventListener.bind(window);
  const remove = window.removeEventListener.bind(window);
  window.addEventListener = (type, ...rest) => {
    if (type === 'gamepadconnected') window.standIn.listeners++;
    return add(type, ...rest);
  };
  window.removeEventListener = (type, ...rest) => {
    if (type === 'gamepadconnected') window.standIn.listeners--;
    return remove(type, ...rest);
  };
};
const standIn = (page) => page.evaluate(() => ({ asked: window.standIn.asked, listeners: window.standIn.listeners }));
const frames = (page, n) => page.evaluate((n) => new Promise((r) => {
  const next = (k) => (k === 0 ? r() : requestAnimationFrame(() => next(k - 1)));
  next(n);
}), n);
const held = (page) => page.evaluate(async () => (await import('./gamepad.js')).stats.held);
const setting = (page) => page.evaluate(() => document.getElementById('gamepads').checked);

// The standard mapping's button for each of the map's PadButton bits.
const kButtonOfBit = [[1, 0], [2, 9], [4, 12], [8, 13], [16, 14], [32, 15]];
// A reading of the table as the Gamepad API gives it.
function padOf(index, buttons, x = 0, y = 0) {
  const pad = { id: `stand-in ${index}`, index, connected: true, mapping: 'standard', timestamp: 0,
                axes: [x / 32767, y / 32767, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
  for (const [bit, button] of kButtonOfBit) {
    if (buttons & bit) pad.buttons[button] = { pressed: true, value: 1 };
  }
  return pad;
}

// The presses and releases between two held masks, named as the table names them (the
// south button is Enter or F1 by the line entry, which the page leaves to the module).
const kNames = ['8', '4', '6', '2', 'south', 'Pause'];
const changes = (from, to) => kNames.flatMap((name, bit) => (((from ^ to) >> bit) & 1 ? [`${name}${(to >> bit) & 1 ? '+' : '-'}`] : []));
const tableKeys = (keys) => keys.split(' ').filter(Boolean).map((k) => k.replace(/^(Enter|F1)/, 'south'));

async function settingRun(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.addInitScript(kStandIn);
  await page.goto(url);
  await poll('Play enabled', async () => ({ ok: await page.evaluate(() => !document.getElementById('play').disabled), seen: 'disabled' }));
  await page.click('#play');
  await poll('the first frame', async () => ({ ok: (await page.evaluate(() => quorvane.framesDrawn)) > 0, seen: 'no frame' }));
  await frames(page, 3);
  let seen = await standIn(page);
  check(!(await setting(page)) && seen.asked === 0 && seen.listeners === 0,
        `controllers off at first: through a run the page neither asks for them nor listens (asked ${seen.asked}, listening ${seen.listeners})`);
  await page.reload();
  await page.click('#gamepads');  // on the cover, as a player ticks it
  seen = await standIn(page);
  check(await setting(page) && seen.listeners === 1, `ticked on the cover, the page listens for a controller (listening ${seen.listeners})`);
  await page.reload();
  seen = await standIn(page);
  check(await setting(page) && seen.listeners === 1, `after a reload the setting is still on, and the page listens (listening ${seen.listeners})`);
  await page.click('#gamepads');
  seen = await standIn(page);
  check(!(await setting(page)) && seen.listeners === 0, `unticked, the page listens no more (listening ${seen.listeners})`);
  await page.close();
}

// A south button that presses the cover's Play and is held on while the run starts
// never reaches the game (it would cut the title short); let go and pressed again, it does.
async function coverRun(context, url) {
  await context.addInitScript(() => { try { localStorage.setItem('quorvane.gamepads', 'on'); } catch (e) { /* none */ } });
  await context.addInitScript(kStandIn);
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.goto(url);
  const press = (buttons) => page.evaluate((pad) => {
    window.standIn.pads = [pad];
    window.dispatchEvent(new Event('gamepadconnected'));
  }, padOf(0, buttons));
  await poll('Play enabled', async () => ({ ok: await page.evaluate(() => !document.getElementById('play').disabled), seen: 'disabled' }));
  await press(1);
  await poll('the run started', async () => ({ ok: (await page.evaluate(() => quorvane.framesDrawn)) > 0, seen: 'no frame' }));
  await frames(page, 3);
  const whileHeld = await held(page);
  await press(0);
  await frames(page, 2);
  await press(1);
  await frames(page, 2);
  const pressedAgain = await held(page);
  check(whileHeld === 0 && pressedAgain === 16,
        `A that pressed Play, held on, reaches the game only once pressed again (held ${whileHeld}, then ${pressedAgain})`);
  await page.close();
}

async function tableRun(context, url) {
  await context.addInitScript(() => { try { localStorage.setItem('quorvane.gamepads', 'on'); } catch (e) { /* none */ } });
  await context.addInitScript(kStandIn);
  const page = await open(context, url);
  check(table.cases.length >= 5, `the desktop's map gave ${table.cases.length} cases (press past ${table.press}, let go at ${table.release})`);
  for (const c of table.cases) {
    const pads = new Map();
    let last = 0, wrong = [];
    const sentByPage = [], sentByDesktop = [];
    for (const [i, step] of c.steps.entries()) {
      if (step.gone) pads.delete(step.pad); else pads.set(step.pad, padOf(step.pad, step.buttons, step.x, step.y));
      await page.evaluate((list) => {
        window.standIn.pads = list;
        if (list.length) window.dispatchEvent(new Event('gamepadconnected'));
      }, [...pads.values()]);
      await frames(page, 2);  // the page's poll has read it
      const now = await held(page);
      sentByPage.push(...changes(last, now));
      sentByDesktop.push(...tableKeys(step.keys));
      if (now !== step.held) wrong.push(`step ${i + 1}: ${now} for ${step.held}`);
      last = now;
    }
    check(wrong.length === 0 && sentByPage.join(' ') === sentByDesktop.join(' '),
          `${c.name}: the page held what the desktop's map held at each of ${c.steps.length} readings ` +
          `and sent the same "${sentByDesktop.join(' ')}"${wrong.length ? ` (${wrong.join('; ')}; sent "${sentByPage.join(' ')}")` : ''}`);
    // Between cases no pad is left: what any held is let go.
    await page.evaluate(() => { window.standIn.pads = []; });
    await frames(page, 2);
  }
  check((await held(page)) === 0, 'with every pad pulled out nothing is held');
  await page.close();
}

runCases(args.page, [settingRun, coverRun, tableRun].map((run) => ({ run })));
