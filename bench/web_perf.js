// The browser page's figures, in Debian's Chromium (headless, software drawing):
//   node bench/web_perf.js [PAGE_DIR] [SECONDS]      (default build-web/page, 10 s)
//   ROUNDS=3 VIEWPORTS=640x520,1280x900,3840x2200    (the trail's rounds and sizes;
//   TRAIL_ONLY=1 for those alone; COMPARE=DIR another page's trail beside it, each round,
//   the two taking turns to come first)
// - CPU of the whole browser (every process and thread, from /proc/*/task/*/schedstat)
//   above a blank page's in the same browser: at the name prompt and while the trail runs;
// - the trail's CPU above a blank page, divided by that of a page that changes one
//   pixel of a 640x480 canvas shown at the picture's displayed size at each animation
//   frame, at each viewport: ROUNDS rounds of blank page, trail, one-pixel page (and a
//   one-pixel page whose canvas has as many pixels as the picture's box, for scale), side
//   by side in one browser, each round's ratio and their median, with the wake-ups a
//   second of the renderer's main thread, the load average, and each thread's share;
// - key-down (the event's time stamp) to the game acting on it at the name prompt (its
//   echo presented, on the browser's clock that a worker and the page share), and to
//   that frame's notice reaching the page;
// - load to the first title frame drawn, from a local server;
// - the size of each .wasm and of the whole folder, gzipped.
// For scale, it also measures a page that changes one canvas pixel at every animation
// frame (the least any moving picture costs in this browser) and one whose animation
// frames change nothing (the frames' own cost). The trail's and the one-pixel page's
// figures are also given by thread (the renderer's main thread and compositor, the
// game's worker, the GPU process's compositor...).
// Build the page first with tools/build-web; run tests/web's `npm ci` for playwright-core.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve, launch } = require('../tests/web/lib');

const page_dir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build-web', 'page'));
const seconds = Number(process.argv[3] || 10);
// The page's size: its picture 1280x960 above the button bar, as on a common desktop.
const viewport = { width: Number(process.env.VIEW_WIDTH || 1280), height: Number(process.env.VIEW_HEIGHT || 1000) };
const rounds = Number(process.env.ROUNDS || 3);
// COMPARE=DIR: another build of the page (the one before a change), its trail measured
// in each round beside this one's, against the same one-pixel page.
const compareDir = process.env.COMPARE ? path.resolve(process.env.COMPARE) : '';
const trailViewports = (process.env.VIEWPORTS || '640x520,1280x900,3840x2200').split(',').map((v) => {
  const [width, height] = v.split('x').map(Number);
  return { width, height };
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The run time so far, in ns, of each thread of a process and all its descendants, by
// "pid/tid", with its label: the process's role (browser, renderer, gpu-process...) and
// the thread's name.
function treeTasks(root) {
  const parent = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch (e) { /* gone */ }
  }
  const tree = new Set([String(root)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) if (!tree.has(pid) && tree.has(ppid)) { tree.add(pid); grew = true; }
  }
  const tasks = new Map();
  for (const pid of tree) {
    try {
      // Chromium rewrites its children's command lines into one string.
      const role = (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([\w-]+)/) || [, 'browser'])[1];
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const name = fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
        // Time on a core, and how many times the thread was put on one.
        const [ns, , runs] = fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ').map(Number);
        tasks.set(`${pid}/${task}`, { label: `${role} ${name}`, ns, runs });
      }
    } catch (e) { /* gone */ }
  }
  return tasks;
}

// The share of a core the whole tree used over `ms`, the same by thread label, and the
// times a second each label's threads were woken.
async function cpuUse(pid, ms) {
  const start = treeTasks(pid);
  const t0 = process.hrtime.bigint();
  await sleep(ms);
  const end = treeTasks(pid);
  const elapsed = Number(process.hrtime.bigint() - t0);
  let used = 0;
  const byLabel = new Map(), wakes = new Map();
  for (const [key, t] of end) {
    const s = start.get(key) || { ns: 0, runs: 0 };
    used += t.ns - s.ns;
    byLabel.set(t.label, (byLabel.get(t.label) || 0) + (100 * (t.ns - s.ns)) / elapsed);
    wakes.set(t.label, (wakes.get(t.label) || 0) + ((t.runs - s.runs) * 1e9) / elapsed);
  }
  return { total: (100 * used) / elapsed, byLabel, wakes };
}

async function cpuShare(pid, ms) {
  return (await cpuUse(pid, ms)).total;
}

// The browser's own process: the one started with this run's fresh profile.
function browserPid(profile) {
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      if (args.some((a) => a === `--user-data-dir=${profile}`) && !args.some((a) => a.startsWith('--type='))) {
        return Number(pid);
      }
    } catch (e) { /* gone */ }
  }
  throw new Error('no browser process found');
}

async function openGame(browser, url) {
  const page = await browser.newPage();
  // Before the page's own listeners: the time stamp of each key-down.
  await page.addInitScript(() => {
    window.keyDownAt = 0;
    window.addEventListener('keydown', (e) => { window.keyDownAt = e.timeStamp; }, true);
  });
  await page.goto(url);
  await page.click('#play');  // the cover's
  await page.waitForFunction(() => window.quorvane && window.quorvane.framesDrawn > 0);
  return page;
}

// A page of its own for each still figure: a document replaced in place may keep the
// last one's animation frames.
async function pageUse(browser, pid, html, ms) {
  const page = await browser.newPage();
  await page.setContent(html);
  await sleep(500);
  const use = await cpuUse(pid, ms);
  await page.close();
  return use;
}
const kBlank = '<!doctype html><title>blank</title><body style="background:#000"></body>';
// One pixel of a canvas of `pixels` [width, height], shown at `shown` CSS pixels in the
// middle of the page, changed at each animation frame.
const onePixel = (pixels, shown) => `<!doctype html><title>one pixel</title>
  <body style="margin:0;height:100vh;background:#000;display:flex;align-items:center;justify-content:center">
  <canvas width=${pixels[0]} height=${pixels[1]} style="width:${shown[0]}px;height:${shown[1]}px"></canvas><script>
  const c = document.querySelector('canvas').getContext('2d', { alpha: false });
  let n = 0;
  (function frame() { c.fillStyle = n++ & 1 ? '#fff' : '#000'; c.fillRect(n % ${pixels[0]}, ${pixels[1] >> 1}, 1, 1);
                      requestAnimationFrame(frame); })();
  </script></body>`;
// The page's service worker gives its answers the cross-origin isolation headers, so a
// second load of the plain page would run the threaded build: each build is measured
// as served.
const kNoWorker = { serviceWorkers: 'block' };
const loadAverage = () => Number(fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);

// The trail against the one-pixel pages at one viewport, `rounds` times side by side.
// The game's trail on the page at `url`, from its start to just before it crashes: the
// picture's box and the browser's CPU use.
async function trailOf(browser, pid, build, url, ms) {
  const page = await openGame(browser, url);
  if ((await page.evaluate(() => quorvane.build)) !== build) throw new Error('the page ran the wrong build');
  await toPrompt(page);
  const box = await page.evaluate(() => {
    const c = document.getElementById('picture'), b = c.getBoundingClientRect();
    return { shown: [b.width, b.height], canvas: [c.width, c.height],
             device: [Math.round(b.width * devicePixelRatio), Math.round(b.height * devicePixelRatio)] };
  });
  await page.keyboard.type('vuq');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => quorvane.frame().pixels[200 * 640 + 215] !== '0');
  const trail = await cpuUse(pid, ms);
  await page.waitForFunction(() => quorvane.ended, null, { timeout: 20000 });
  await page.close();
  return { box, trail };
}

// `other`: a second page's URL (COMPARE), its trail measured in each round too.
async function trailRounds(build, url, view, other) {
  const { context: browser, close, profile } = await launch(view, kNoWorker);
  const pid = browserPid(profile);
  await sleep(2000);  // the browser's own start settles first
  const ms = Math.min(seconds, 3) * 1000;  // the trail runs about 4 s without a turn
  const out = [];
  try {
    for (let r = 0; r < rounds; ++r) {
      const blank = await pageUse(browser, pid, kBlank, ms);
      const load0 = loadAverage();
      // The trail right after the blank page costs more than the one after it: with
      // COMPARE the two take turns coming first.
      const otherFirst = other && r % 2 === 1;
      const before = otherFirst ? (await trailOf(browser, pid, build, other, ms)).trail : null;
      const { box, trail } = await trailOf(browser, pid, build, url, ms);
      const compared = other ? before || (await trailOf(browser, pid, build, other, ms)).trail : null;
      const floor = await pageUse(browser, pid, onePixel([640, 480], box.shown), ms);
      const full = await pageUse(browser, pid, onePixel(box.device, box.shown), ms);
      out.push({ box, blank, trail, compared, floor, full, load: (load0 + loadAverage()) / 2 });
    }
  } finally {
    await close();
  }
  return out;
}

async function toPrompt(page) {
  await page.keyboard.press('Shift');
  await page.waitForFunction(() => quorvane.frame().width === 640);
  await sleep(300);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

async function measure(build, url) {
  const out = {};
  const { context: browser, close, profile } = await launch(viewport, kNoWorker);
  const pid = browserPid(profile);
  await sleep(2000);  // the browser's own start settles first
  // The blank page, in the same browser at the same size.
  out.blank = (await pageUse(browser, pid, kBlank, seconds * 1000)).total;
  // An animation-frame loop that changes nothing: the cost of the frames alone.
  out.frames = (await pageUse(browser, pid, `<!doctype html><title>frames</title><body style="background:#000"><script>
    (function frame() { requestAnimationFrame(frame); })();
    </script></body>`, seconds * 1000)).total - out.blank;
  // The least a picture that changes at every animation frame costs in this browser: a
  // page that changes one pixel of a 640x480 canvas each frame and nothing else.
  const floor = await pageUse(browser, pid, onePixel([640, 480], [640, 480]), seconds * 1000);
  out.floor = floor.total - out.blank;
  out.floorThreads = floor.byLabel;

  const page = await openGame(browser, url);
  if ((await page.evaluate(() => quorvane.build)) !== build) throw new Error(`the page ran the wrong build`);
  await toPrompt(page);
  await sleep(1000);
  out.prompt = (await cpuShare(pid, seconds * 1000)) - out.blank;

  // Key-down to the game acting on it (its echo presented, on the game's own clock), and
  // to that frame's notice reaching the page.
  const acting = [], noticed = [];
  for (let i = 0; i < 60; ++i) {
    const before = await page.evaluate(() => quorvane.lastFrameReadyAt);
    await page.keyboard.press(i % 2 ? 'Backspace' : 'KeyA');
    const l = await page.waitForFunction((b) => quorvane.lastFrameReadyAt > b &&
        [quorvane.lastChangeAt() - window.keyDownAt, quorvane.lastFrameReadyAt - window.keyDownAt], before);
    const [act, notice] = await l.jsonValue();
    acting.push(act);
    noticed.push(notice);
    await sleep(30);
  }
  const stats = (xs) => ({ median: median(xs), p90: quantile(xs, 0.9), max: Math.max(...xs) });
  out.acting = stats(acting);
  out.noticed = stats(noticed);

  // The trail, from its start to just before it crashes (about 4 s without a turn).
  await page.keyboard.type('vuq');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => quorvane.frame().pixels[200 * 640 + 215] !== '0');
  const trail = await cpuUse(pid, 3000);
  out.trail = trail.total - out.blank;
  out.trailThreads = trail.byLabel;
  await page.waitForFunction(() => quorvane.ended, null, { timeout: 20000 });
  await page.close();

  // Load to the first title frame, five fresh loads, Play pressed on the cover at once.
  const firsts = [];
  for (let i = 0; i < 5; ++i) {
    const p = await browser.newPage();
    await p.goto(url);
    await p.click('#play');
    await p.waitForFunction(() => window.quorvane && quorvane.firstFrameAt > 0);
    firsts.push(await p.evaluate(() => quorvane.firstFrameAt));
    await p.close();
  }
  out.first = { median: median(firsts), max: Math.max(...firsts) };
  await close();
  return out;
}

(async () => {
  const f = (x) => x.toFixed(2);
  console.log(`page: ${page_dir}; ${seconds} s a CPU figure; Chromium headless, software drawing`);
  for (const build of ['threads', 'asyncify']) {
    const server = await serve(page_dir, build === 'asyncify');
    const compare = compareDir ? await serve(compareDir, build === 'asyncify') : null;
    try {
      if (!process.env.TRAIL_ONLY) {
        const m = await measure(build, server.url);
        console.log(`${build}: blank page ${f(m.blank)}% of a core; above it: name prompt ${f(m.prompt)}%, trail ${f(m.trail)}%; ` +
                    `a page changing one canvas pixel each animation frame ${f(m.floor)}%, ` +
                    `an animation-frame loop that changes nothing ${f(m.frames)}%`);
        for (const [what, l] of [['the game acting (its echo presented)', m.acting], ['the echo\'s notice at the page', m.noticed]]) {
          console.log(`${build}: key-down to ${what}: median ${f(l.median)} ms, p90 ${f(l.p90)} ms, max ${f(l.max)} ms`);
        }
        console.log(`${build}: load and Play to the first title frame: median ${f(m.first.median)} ms, max ${f(m.first.max)} ms`);
        // Where it goes: each thread's share (blank page not taken off), trail / one-pixel page.
        const labels = [...new Set([...m.trailThreads.keys(), ...m.floorThreads.keys()])]
            .map((l) => [l, m.trailThreads.get(l) || 0, m.floorThreads.get(l) || 0])
            .filter(([, t, o]) => t >= 0.3 || o >= 0.3).sort((a, b) => b[1] - a[1]);
        console.log(`${build}: by thread, trail / one-pixel page: ` +
                    labels.map(([l, t, o]) => `${l} ${f(t)} / ${f(o)}%`).join(', '));
      }
      for (const view of trailViewports) {
        const rs = await trailRounds(build, server.url, view, compare && compare.url);
        const main = 'renderer chromium';
        const each = rs.map((r) => {
          const t = r.trail.total - r.blank.total, o = r.floor.total - r.blank.total, u = r.full.total - r.blank.total;
          return { t, o, u, ratio: t / o, ratioFull: t / u, mainT: r.trail.byLabel.get(main) || 0,
                   mainO: r.floor.byLabel.get(main) || 0, mainU: r.full.byLabel.get(main) || 0,
                   wakeT: r.trail.wakes.get(main) || 0, wakeO: r.floor.wakes.get(main) || 0, load: r.load };
        });
        const b = rs[0].box;
        console.log(`${build} ${view.width}x${view.height} (picture ${b.device.join('x')} device pixels, canvas ` +
                    `${b.canvas.join('x')}): trail / one-pixel page above a blank page: median ${f(median(each.map((e) => e.ratio)))} ` +
                    `(rounds ${each.map((e) => f(e.ratio)).join(', ')}); against a one-pixel canvas of the picture's pixels: ` +
                    `median ${f(median(each.map((e) => e.ratioFull)))}`);
        if (compare) {
          const against = rs.map((r, i) => (r.compared.total - r.blank.total) / (each[i].o));
          console.log(`${build} ${view.width}x${view.height} COMPARE ${compareDir}: trail / one-pixel page: median ` +
                      `${f(median(against))} (rounds ${against.map(f).join(', ')}); this page's trail / that one's: ` +
                      `median ${f(median(rs.map((r, i) => each[i].t / (r.compared.total - r.blank.total))))}`);
        }
        for (const [i, e] of each.entries()) {
          // Where the trail's extra goes: each thread's share above the blank page's,
          // trail / one-pixel page, where either is a third of a point or more.
          const r = rs[i], above = (use, l) => (use.byLabel.get(l) || 0) - (r.blank.byLabel.get(l) || 0);
          const byThread = [...new Set([...r.trail.byLabel.keys(), ...r.floor.byLabel.keys()])]
              .map((l) => [l, above(r.trail, l), above(r.floor, l)])
              .filter(([, t, o]) => Math.abs(t) >= 0.33 || Math.abs(o) >= 0.33).sort((a, b) => b[1] - a[1]);
          console.log(`  round: trail ${f(e.t)}%, one-pixel page ${f(e.o)}%, its canvas at the picture's pixels ${f(e.u)}%; ` +
                      `main thread ${f(e.mainT)} / ${f(e.mainO)} / ${f(e.mainU)}%, woken ${e.wakeT.toFixed(0)} / ` +
                      `${e.wakeO.toFixed(0)} a second (trail / one-pixel page); load average ${e.load.toFixed(2)}`);
          console.log(`    by thread: ${byThread.map(([l, t, o]) => `${l} ${f(t)} / ${f(o)}%`).join(', ')}`);
        }
      }
    } finally {
      server.stop();
      if (compare) compare.stop();
    }
  }
  let total = 0, totalGz = 0;
  for (const name of fs.readdirSync(page_dir).sort()) {
    const data = fs.readFileSync(path.join(page_dir, name));
    const gz = zlib.gzipSync(data, { level: 9 }).length;
    total += data.length;
    totalGz += gz;
    if (name.endsWith('.wasm')) console.log(`${name}: ${data.length} bytes, ${gz} gzipped`);
  }
  console.log(`the whole folder: ${total} bytes, ${totalGz} gzipped (each file gzipped)`);
})().catch((e) => { console.error(e); process.exit(1); });
