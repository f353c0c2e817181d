// The sound guide in Debian's Chromium, for one build of the game:
//   node guide_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES
// The setting on the cover remembered across a reload and shown in the bar; with it, the
// live region's line at the bonus game's start, the pitch rising steadily as the trail
// nears the right wall and silence after the crash, all heard from what the page plays
// (analysers on its audio graph); a listener in the page that hears that sound alone and
// turns when the pitch says the way is closing, outliving the unsteered run more than
// three times over; and without the setting, no sound at all in the bonus game.
'use strict';
const { poll, suite } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page) {
  console.error('usage: guide_test.js --build threads|asyncify --page DIR [--frames HEADLESS_FRAMES]');
  process.exit(2);
}
const { check, runCases } = suite(build);

const kBox = 'input[data-setting="sound-guide"]';
let unsteered = 0;  // the steps of the run with no key, as the guide was told them

// The ear, in the page: what tests/guide_ear.h hears, from the page's own analysers, and
// the free way ahead a pitch stands for, by the module's own pitch rule.
function installEar() {
  const hannOf = new Map();
  const amplitude = (x, hz, rate) => {
    const n = x.length;
    if (!hannOf.has(n)) hannOf.set(n, Float64Array.from({ length: n }, (_, i) => 0.5 - 0.5 * Math.cos(2 * Math.PI * i / (n - 1))));
    const hann = hannOf.get(n), k = 2 * Math.cos(2 * Math.PI * hz / rate);
    let s1 = 0, s2 = 0, sum = 0;
    for (let i = 0; i < n; ++i) {
      sum += hann[i];
      const s0 = x[i] * hann[i] + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return 2 * Math.sqrt(Math.max(s1 * s1 + s2 * s2 - k * s1 * s2, 0)) / sum;
  };
  const pitches = [];  // by free pixels ahead, 0 to 400
  window.guideEar = () => {
    const g = quorvane.guide;
    if (!g.ears) return null;
    if (!pitches.length) for (let d = 0; d <= 400; ++d) pitches.push(g.pitchFor(d));
    const n = g.ears[0].fftSize, rate = g.sampleRate;
    const l = new Float32Array(n), r = new Float32Array(n);
    g.ears[0].getFloatTimeDomainData(l);
    g.ears[1].getFloatTimeDomainData(r);
    const mono = l.map((v, i) => 0.5 * (v + r[i]));
    let best = 0, bestHz = 0;
    for (let hz = pitches[400] * 0.9; hz < pitches[0] * Math.pow(2, 0.25); hz *= Math.pow(2, 1 / 48)) {
      const a = amplitude(mono, hz, rate);
      if (a > best) [best, bestHz] = [a, hz];
    }
    let tone = 0, pitch = 0;
    for (let hz = bestHz * Math.pow(2, -1 / 48); hz < bestHz * Math.pow(2, 1 / 48); hz *= Math.pow(2, 1 / 960)) {
      const a = amplitude(mono, hz, rate);
      if (a > tone) [tone, pitch] = [a, hz];
    }
    let ahead = 0;
    while (ahead < 400 && pitches[ahead] > pitch) ++ahead;
    const { sideHz, clickHz } = g.sounds;
    return { tone, pitch, ahead, peak: Math.max(...l.map(Math.abs), ...r.map(Math.abs)),
             hum: [amplitude(l, sideHz, rate), amplitude(r, sideHz, rate)],
             click: [amplitude(l, clickHz, rate), amplitude(r, clickHz, rate)] };
  };
  // Samples what it hears every `ms` until the run ends; then a last sample after it.
  window.hearRun = (ms) => new Promise((resolve) => {
    const heard = [];
    const tick = () => {
      const h = guideEar();
      if (h) heard.push(h);
      if (quorvane.ended) {
        setTimeout(() => resolve({ heard, after: guideEar(), steps: quorvane.guide.steps }), 300);
        return;
      }
      setTimeout(tick, ms);
    };
    tick();
  });
  // Steers by ear: knows only the sound and the keys it pressed (the trail starts heading
  // right). Turns when the pitch says 48 pixels or fewer lie ahead, to the side whose
  // hum is quieter (the right when alike), then waits for the turn's click.
  window.steerByEar = (enoughSteps) => new Promise((resolve) => {
    const keys = { N: ['Numpad8', 'ArrowUp'], R: ['Numpad6', 'ArrowRight'], S: ['Numpad2', 'ArrowDown'], L: ['Numpad4', 'ArrowLeft'] };
    const clockwise = ['N', 'R', 'S', 'L'];
    let heading = 1, waiting = -1, turns = 0, heardTone = false, quietSince = -1;
    const tick = () => {
      const g = quorvane.guide;
      if (g.steps >= enoughSteps) return resolve({ crashed: false, steps: g.steps, turns });
      const h = guideEar();
      const now = performance.now();
      if (!h || h.tone < 0.01) {
        if (heardTone && quietSince < 0) quietSince = now;
        if (heardTone && now - quietSince > 300) return resolve({ crashed: true, steps: g.steps, turns });
      } else {
        heardTone = true;
        quietSince = -1;
        if (waiting >= 0) {
          if (h.click[0] > 0.01 || h.click[1] > 0.01 || now - waiting > 500) waiting = -1;
        } else if (h.ahead <= 48) {
          const left = h.hum[0] + 0.005 < h.hum[1];
          heading = (heading + (left ? 3 : 1)) % 4;
          const [code, key] = keys[clockwise[heading]];
          quorvane.keyEvent(code, key, 1);
          quorvane.keyEvent(code, key, 0);
          turns++;
          waiting = now;
        }
      }
      setTimeout(tick, 10);
    };
    tick();
  });
}

// A run started from the cover, with the sound guide ticked there or not.
async function start(context, url, guide) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
  await page.goto(url);
  if (guide) await page.check(`#settings ${kBox}`);
  await page.click('#play');
  await poll('the first frame', async () => {
    const n = await page.evaluate(() => (window.quorvane ? window.quorvane.framesDrawn : 0));
    return { ok: n > 0, seen: n };
  });
  await page.evaluate(installEar);
  return page;
}

async function toTrail(page) {
  await page.keyboard.press('Shift');  // ends the title
  await poll('the name prompt', async () => {
    const t = await page.evaluate(() => document.getElementById('transcript').textContent);
    return { ok: t.includes('What is your name?'), seen: t.slice(-60) };
  });
  await page.evaluate(() => quorvane.typeText('vuq'));
  await page.keyboard.press('Enter');
}

const transcript = (page) => page.evaluate(() => [...document.getElementById('transcript').children].map((e) => e.textContent));

async function settingRemembered(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  const before = await page.$$eval(kBox, (boxes) => boxes.map((b) => b.checked));
  check(before.length === 2 && before.every((c) => !c), `the setting is off by default on the cover and in the bar (${before})`);
  await page.check(`#settings ${kBox}`);
  await page.reload();
  const after = await page.$$eval(kBox, (boxes) => boxes.map((b) => b.checked));
  check(after.length === 2 && after.every((c) => c), `ticked on the cover, it is remembered and shown in the bar too (${after})`);
  await page.close();
}

async function pitchRisesToTheWall(context, url) {
  const page = await start(context, url, true);
  await toTrail(page);
  const run = await page.evaluate(() => hearRun(50));
  const lines = await transcript(page);
  check(lines.some((l) => l.startsWith('Sound guide on: the tone ahead rises')), 'the live region says what the sounds mean as the bonus game starts');
  check(run.steps === 400, `the guide was told the 400 steps to the right wall (${run.steps})`);
  unsteered = run.steps;
  const toned = run.heard.filter((h) => h.tone >= 0.05);
  // The first and last samples may hold the tone's start or its fade.
  const inner = toned.slice(1, -1);
  let falls = 0;
  for (let i = 1; i < inner.length; ++i) if (inner[i].pitch < inner[i - 1].pitch * 0.99) falls++;
  const first = inner.length ? inner[0] : null, last = inner.length ? inner[inner.length - 1] : null;
  check(inner.length >= 40 && falls === 0,
        `the pitch never falls while the trail runs right (${inner.length} samples, ${falls} falls)`);
  // Sampled every 50 ms or so as the page's timers allow: the last one a few tenths of a
  // second before the crash at most.
  check(first && first.ahead >= 300 && last && last.ahead <= 40,
        `from the open way to the wall: ${first && first.pitch.toFixed(0)} Hz (${first && first.ahead} px) to ${last && last.pitch.toFixed(0)} Hz (${last && last.ahead} px)`);
  console.log(`  pitch each half second: ${inner.filter((_, i) => i % 10 === 0).map((h) => h.pitch.toFixed(0)).join(' ')}`);
  check(run.after && run.after.peak === 0, `silence after the crash (peak ${run.after && run.after.peak})`);
  await page.close();
}

async function steeredByEar(context, url) {
  const page = await start(context, url, true);
  await toTrail(page);
  if (!unsteered) throw new Error('no unsteered run to compare with');
  // Three times the unsteered run is the goal: the steerer stops listening there.
  const steer = await page.evaluate((enough) => steerByEar(enough), 3 * unsteered);
  check(!steer.crashed && steer.steps >= 3 * unsteered,
        `steered by ear alone for ${steer.steps} steps and ${steer.turns} turns, still going (unsteered: ${unsteered})`);
  await page.close();
}

// The pause silences the guide; the next key goes on and it sounds again.
async function pauseSilences(context, url) {
  const page = await start(context, url, true);
  await toTrail(page);
  await poll('the guide sounding', async () => {
    const h = await page.evaluate(() => guideEar());
    return { ok: h !== null && h.tone > 0.05, seen: h && h.tone };
  });
  await page.keyboard.press('Pause');
  await poll('the pause', async () => ({ ok: await page.evaluate(() => quorvane.paused), seen: 'not paused' }));
  const quiet = await poll('silence in the pause', async () => {
    const h = await page.evaluate(() => guideEar());
    return { ok: h.peak === 0, seen: h.peak };
  });
  check(quiet.ok, 'the pause silences the guide');
  await page.keyboard.press('Shift');  // a modifier alone does not end a pause
  await page.keyboard.press('x');
  const again = await poll('the guide again', async () => {
    const h = await page.evaluate(() => guideEar());
    return { ok: h.tone > 0.05, seen: h.tone };
  });
  check(again.ok, 'after the pause it sounds again');
  await page.close();
}

async function silentWithoutTheGuide(context, url) {
  const page = await start(context, url, false);
  await toTrail(page);
  const seen = await page.evaluate(() => new Promise((resolve) => {
    const states = new Set();
    const tick = () => {
      states.add(quorvane.guide.contextState);
      if (quorvane.ended) return resolve({ states: [...states], built: quorvane.guide.built, tones: quorvane.tones });
      setTimeout(tick, 50);
    };
    tick();
  }));
  check(!seen.built && seen.tones === 0 && seen.states.every((s) => s !== 'running'),
        `without the setting nothing sounds in the bonus game (audio ${seen.states}, guide ${seen.built ? 'built' : 'not built'}, ${seen.tones} beeps)`);
  const lines = await transcript(page);
  check(!lines.some((l) => l.startsWith('Sound guide')), 'and the live region says nothing of a guide');
  await page.close();
}

runCases(args.page, [
  { run: settingRemembered },
  { run: pitchRisesToTheWall },
  { run: steeredByEar },
  { run: pauseSilences },
  { run: silentWithoutTheGuide },
]);
