// What the Gamepad API costs the game's page before any controller is connected, in
// Debian's Chromium (headless), a fresh browser for each: the page with its Controllers
// setting off (as it starts), on with the page's one call of navigator.getGamepads()
// answered by a stand-in (so the page only listens for `gamepadconnected`), and on. For
// each: whether the browser runs its "Gamepad polling" thread, and that thread's CPU
// over the seconds given, as a share of one core.
//   node bench/web_gamepad.js [PAGE_DIR] [SECONDS] [OTHER_PAGE_DIR]
// (default build-web/page, 10 s); OTHER_PAGE_DIR, another build of the page (an older
// one, say), is measured as it starts in the same run, for comparison.
// Run tests/web's `npm ci` for playwright-core first.
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch } = require('../tests/web/lib');

const pageDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build-web', 'page'));
const seconds = Number(process.argv[3] || 10);
const otherDir = process.argv[4] ? path.resolve(process.argv[4]) : null;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The Gamepad polling threads of the process tree under `root`: their run time in ns.
function pollingThreads(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(pid);
    } catch (e) { /* gone */ }
  }
  const found = new Map();
  const visit = (pid) => {
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const name = fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
        if (!/^Gamepad/.test(name)) continue;
        found.set(`${pid}/${task}`, Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]));
      }
    } catch (e) { /* gone */ }
    for (const child of children.get(String(pid)) || []) visit(child);
  };
  visit(root);
  return found;
}

async function measure(url, prepare, init) {
  const { context, close } = await launch();
  try {
    const page = await context.newPage();
    if (init) await page.addInitScript(init);
    await page.goto(url);
    await page.bringToFront();
    await page.mouse.click(5, 5);  // focused, and the user has acted
    if (prepare) await prepare(page);
    await sleep(1000);
    const pid = process.pid;  // the browser and all its processes are this one's
    const before = pollingThreads(pid);
    const t0 = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const after = pollingThreads(pid);
    const wall = Number(process.hrtime.bigint() - t0);
    let ns = 0;
    for (const [k, v] of after) ns += v - (before.get(k) || 0);
    return { threads: after.size, cpu: (100 * ns / wall).toFixed(2) };
  } finally {
    await close();
  }
}

(async () => {
  const rows = [];
  if (!fs.existsSync(path.join(pageDir, 'index.html'))) throw new Error(`no page in ${pageDir}; build it with tools/build-web`);
  {
    const server = await serve(pageDir);
    try {
      rows.push(['the game\'s page, controllers off (as it starts)', await measure(server.url)]);
      const turnOn = async (page) => {
        await page.evaluate(() => { const b = document.getElementById('gamepads'); if (!b.checked) b.click(); });
      };
      // The page's own call of getGamepads() answered by a stand-in: the page only listens.
      const noAsking = () => { navigator.getGamepads = () => []; };
      rows.push(['the game\'s page, controllers on, only listening (its getGamepads() a stand-in)',
                 await measure(server.url, turnOn, noAsking)]);
      rows.push(['the game\'s page, controllers on (listening, getGamepads() once)', await measure(server.url, turnOn)]);
    } finally {
      server.stop();
    }
  }
  if (otherDir) {
    const server = await serve(otherDir);
    try {
      rows.push([`${otherDir}, as it starts`, await measure(server.url)]);
    } finally {
      server.stop();
    }
  }
  console.log(`The browser's Gamepad polling thread with no controller connected (${seconds} s each, a fresh browser each):`);
  console.log('| Page | Gamepad threads | Their CPU, share of a core |');
  console.log('|---|---|---|');
  for (const [what, m] of rows) console.log(`| ${what} | ${m.threads} | ${m.cpu}% |`);
})().catch((e) => {
  console.error(`web_gamepad.js: ${e.message}`);
  process.exit(1);
});
