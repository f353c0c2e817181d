// What the Gamepad API costs a page before any controller is connected, in Debian's
// Chromium (headless): a fresh browser for each of a page that never touches the API,
// one that only listens for `gamepadconnected`, and one that also calls
// navigator.getGamepads() once, and the game's own page with its controller setting off
// and on. For each: whether the browser runs its "Gamepad polling" thread, and that
// thread's CPU over the seconds given, as a share of one core.
//   node bench/web_gamepad.js [PAGE_DIR] [SECONDS]    (default build-web/page, 10 s)
// Run tests/web's `npm ci` for playwright-core first.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch } = require('../tests/web/lib');

const pageDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build-web', 'page'));
const seconds = Number(process.argv[3] || 10);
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
        if (process.env.DBG) console.log(pid, name);
        if (!/^Gamepad/.test(name)) continue;
        found.set(`${pid}/${task}`, Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]));
      }
    } catch (e) { /* gone */ }
    for (const child of children.get(String(pid)) || []) visit(child);
  };
  visit(root);
  return found;
}

async function measure(url, prepare) {
  const { context, close } = await launch();
  try {
    const page = await context.newPage();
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
  const plain = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-gamepad-'));
  const pages = {
    'index.html': '',
    'listens.html': "window.addEventListener('gamepadconnected', () => {});",
    'asks.html': "window.addEventListener('gamepadconnected', () => {}); navigator.getGamepads();",
    'polls.html': "(function look() { navigator.getGamepads(); requestAnimationFrame(look); })();",
  };
  for (const [name, script] of Object.entries(pages)) {
    // Run once the page has loaded and shows, as the game's page listens.
    fs.writeFileSync(path.join(plain, name),
                     `<!doctype html><title>${name}</title><script>addEventListener('load', () => setTimeout(() => { ${script} }, 200));</script>`);
  }
  const plainServer = await serve(plain, process.env.PLAIN === '1');
  const rows = [];
  try {
    rows.push(['a page that never touches the Gamepad API', await measure(plainServer.url + 'index.html')]);
    rows.push(['a page that only listens for gamepadconnected', await measure(plainServer.url + 'listens.html')]);
    rows.push(['a page that also calls getGamepads() once', await measure(plainServer.url + 'asks.html')]);
    rows.push(['a page that calls getGamepads() at every animation frame', await measure(plainServer.url + 'polls.html')]);
  } finally {
    plainServer.stop();
    fs.rmSync(plain, { recursive: true, force: true });
  }
  if (fs.existsSync(path.join(pageDir, 'index.html'))) {
    const server = await serve(pageDir);
    try {
      rows.push(['the game\'s page, controllers setting off (as it starts)', await measure(server.url)]);
      if (process.env.NO_SETTING !== '1') rows.push(['the game\'s page, controllers setting on', await measure(server.url, async (page) => {
        await page.evaluate(() => { const b = document.getElementById('gamepads'); if (!b.checked) b.click(); });
      })]);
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
