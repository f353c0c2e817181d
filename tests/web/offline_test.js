// The page installed and offline, in Debian's Chromium, for one build of the game:
//   node offline_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES
// Chromium finds the page installable; it runs under its own Content-Security-Policy
// with no console error; loaded once, it plays with the server gone, Play again
// included; a new build's version replaces the old on the next load; and on a host
// without the cross-origin headers, the service worker's own make the second load
// cross-origin isolated. A wrong answer is never kept: a portal's page given to the
// worker's install in place of the game's code, a 404 or an error page found in its
// cache, an older build's worker that serves them: the page still plays, from the
// network.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, poll, makeReader, suite, watchPolicy, root } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const build = args.build;
if (!['threads', 'asyncify'].includes(build) || !args.page || !args.frames) {
  console.error('usage: offline_test.js --build threads|asyncify --page DIR --frames HEADLESS_FRAMES');
  process.exit(2);
}
const reference = JSON.parse(execFileSync(args.frames, { maxBuffer: 64 << 20 }).toString());
const readRows = makeReader(reference.font8x16);
const { check, runCases } = suite(build);
const plain = build === 'asyncify';
// On a plain host the worker's headers make later loads isolated: the Asyncify build is
// then asked for by name.
const query = plain ? '?build=asyncify' : '';

async function newPage(context, errors) {
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(`script error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  await watchPolicy(page, () => {});  // reported as a console error
  return page;
}

async function rows(page) {
  return readRows(await page.evaluate(() => quorvane.frame()));
}

// Play from the cover to the name prompt (a Shift cuts the title short).
async function playToPrompt(page, how) {
  await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
  await page.click('#play');
  await playing(page, how);
}
async function playing(page, how) {
  await poll(`the title (${how})`, async () => {
    const f = await page.evaluate(() => quorvane.frame());
    return { ok: f.pixels === reference.title.pixels, seen: `${f.width}x${f.height}` };
  });
  await page.keyboard.press('Shift');
  await poll(`the name prompt (${how})`, async () => {
    const r = await rows(page);
    return { ok: r[0] === 'What is your name?', seen: r[0] };
  });
  check(await page.evaluate((b) => quorvane.build === b, build), `${how}: the ${build} build plays to the name prompt`);
}

// The page controlled by its service worker, its files kept.
async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
  return page.evaluate(() => caches.keys());
}

async function installable(context, url) {
  const errors = [];
  const page = await newPage(context, errors);
  await page.goto(url + query);
  await playToPrompt(page, 'served');
  const kept = await controlled(page);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `Chromium finds the page installable (${JSON.stringify(installabilityErrors)})`);
  const { url: manifestUrl, errors: manifestErrors } = await cdp.send('Page.getAppManifest');
  check(manifestUrl.endsWith('manifest.webmanifest') && manifestErrors.length === 0,
        `the manifest is read without an error (${JSON.stringify(manifestErrors)})`);
  await cdp.detach();
  const version = await page.evaluate(() => quorvane.version);
  check(/^[0-9a-f]{16}$/.test(version) && kept.length === 1 && kept[0] === `quorvane-${version}`,
        `the service worker keeps the files under the build's version (${version}: ${kept})`);
  const meta = await page.evaluate(() => ({
    policy: (document.querySelector('meta[http-equiv="Content-Security-Policy"]') || {}).content || '',
    description: (document.querySelector('meta[name="description"]') || {}).content || '',
    icon: (document.querySelector('link[rel="icon"]') || {}).href || '',
  }));
  // The strictest the page plays under: nothing but its own files, no inline style,
  // no data: image, no plug-in, base or form target.
  const directives = ["default-src 'none'", "style-src 'self'", "img-src 'self'", "object-src 'none'",
                      "base-uri 'none'", "form-action 'none'"];
  const said = meta.policy.split(';').map((d) => d.trim());
  check(directives.every((d) => said.includes(d)) && !/unsafe-inline|data:/.test(meta.policy) &&
        meta.description.length > 50 && /icon-192\.png$/.test(meta.icon),
        `the page has its strict policy, a description and a favicon (${meta.policy})`);
  const header = await page.evaluate(async () => (await fetch('index.html', { cache: 'no-store' })).headers.get('content-security-policy'));
  check(header === `${meta.policy}; frame-src 'self'; frame-ancestors 'self'`,
        'serve-web sends the meta tag\'s policy as a header, with frame-ancestors \'self\'');
  check(errors.length === 0, `under its own policy, no console error (${JSON.stringify(errors)})`);
  await page.close();
}

async function offline(context) {
  const server = await serve(args.page, plain);
  let stopped = false;
  try {
    const errors = [];
    const page = await newPage(context, errors);
    await page.goto(server.url + query);
    await playToPrompt(page, 'online');
    await controlled(page);
    server.stop();
    stopped = true;
    await new Promise((r) => setTimeout(r, 300));
    // The server is gone: a fetch of it fails.
    const gone = await page.evaluate(async (u) => {
      try {
        await fetch(u + 'nothing-here', { cache: 'no-store' });
        return false;
      } catch (e) {
        return true;
      }
    }, server.url);
    check(gone, 'the server is stopped');
    errors.length = 0;  // that fetch's own failure
    await page.reload();
    check(await page.evaluate(() => quorvane.cover), 'offline, the reload shows the cover');
    await playToPrompt(page, 'offline');
    await page.keyboard.press('Control+ScrollLock');
    await poll('Hit any key', async () => {
      const r = await rows(page);
      return { ok: r.some((row) => row === 'Hit any key to return to system'), seen: r.slice(0, 3) };
    });
    await new Promise((r) => setTimeout(r, 500));
    await page.keyboard.press('Space');
    await page.waitForFunction(() => quorvane.ended);
    await page.click('#new-run');
    await page.waitForFunction(() => window.quorvane && !quorvane.cover && quorvane.framesDrawn > 0);
    await playing(page, 'offline, Play again');
    check(errors.length === 0, `offline, no console error (${JSON.stringify(errors)})`);
    await page.close();
  } finally {
    if (!stopped) server.stop();
  }
}

// A copy of the page served, loaded once; then a new build (a changed file, stamped
// again) in its place: the next load runs it and the old files go.
async function newVersion(context) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-page-'));
  fs.cpSync(args.page, dir, { recursive: true });
  const server = await serve(dir, plain);
  try {
    const page = await newPage(context, []);
    await page.goto(server.url + query);
    await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
    await controlled(page);
    const old = await page.evaluate(() => quorvane.version);
    fs.appendFileSync(path.join(dir, 'live.js'), '// the new build\n');
    fs.copyFileSync(path.join(root, 'host', 'web', 'page', 'sw.js'), path.join(dir, 'sw.js'));
    const fresh = execFileSync(path.join(root, 'tools', 'stamp-web'), [dir]).toString().trim();
    check(/^[0-9a-f]{16}$/.test(fresh) && fresh !== old, `the new build has a new version (${old} -> ${fresh})`);
    await page.reload();
    // Asked every half second: a worker taking over waits for the old one's requests
    // to finish, and a page asking all the time would keep one always going.
    // On a loaded machine Chromium may keep the new worker waiting behind the old one
    // for longer: a second load then hands over to it, as the next visit would.
    let s = {};
    let reloaded = false;
    for (const until = Date.now() + 30000; Date.now() < until;) {
      if (!reloaded && Date.now() > until - 15000 && s.workers && s.workers[1] === 'installed') {
        reloaded = true;
        await page.reload().catch(() => {});
        console.log('  (the new worker waited: loaded once more)');
      }
      await new Promise((r) => setTimeout(r, 500));
      s = await page.evaluate(async () => ({
        version: window.quorvane ? quorvane.version : '',
        caches: await caches.keys(),
        workers: await navigator.serviceWorker.getRegistration().then((r) => [r.installing, r.waiting, r.active].map((w) => w && w.state)),
        live: await (await fetch('live.js')).text(),
      })).catch((e) => ({ error: e.message }));
      if (s.version === fresh && s.caches.length === 1 && s.caches[0] === `quorvane-${fresh}` &&
          s.live.endsWith('// the new build\n')) break;
    }
    const seen = { ok: s.version === fresh && s.caches && s.caches.length === 1 && s.live.endsWith('// the new build\n') };
    if (!seen.ok) console.log(`  last: ${JSON.stringify({ ...s, live: undefined })}`);
    check(seen.ok, 'the next load runs the new build from the new worker\'s files; the old ones are gone');
    await playToPrompt(page, 'the new build');
    await page.close();
  } finally {
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// On a host that sends no cross-origin headers: the first load runs the Asyncify build,
// the second the threaded one, isolated by the service worker's headers.
async function isolatedByWorker(context, url) {
  const page = await newPage(context, []);
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
  const first = await page.evaluate(() => ({ build: quorvane.build, isolated: crossOriginIsolated }));
  await controlled(page);
  await page.reload();
  await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
  const second = await page.evaluate(() => ({ build: quorvane.build, isolated: crossOriginIsolated }));
  check(first.build === 'asyncify' && !first.isolated && second.build === 'threads' && second.isolated,
        `a plain host: first load ${JSON.stringify(first)}, then ${JSON.stringify(second)}`);
  await page.click('#play');
  await poll('the title', async () => {
    const f = await page.evaluate(() => quorvane.frame());
    return { ok: f.pixels === reference.title.pixels, seen: f.width };
  });
  check(true, 'there the threaded build plays');
  await page.close();
}

// Waits for the worker's install to have ended, one way or the other.
async function settled(page) {
  await poll('the service worker settled', async () => {
    const s = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return r ? [r.installing, r.waiting, r.active].map((w) => w && w.state).join() : 'none';
    });
    return { ok: s === 'none' || /^,,(activated|activating)$/.test(s), seen: s };
  });
}

// The game's code as a sign-in portal or a proxy's error page gives it: 200, HTML.
const kPortal = { status: 200, contentType: 'text/html; charset=utf-8',
                  body: '<!doctype html><title>Sign in</title><p>Sign in to use this network.</p>' };
const wasm = `quorvane-${build}.wasm`;

// The worker's install gets the portal's page for the game's code: it keeps nothing,
// and the next load plays from the network, then keeps the right files.
async function portalAtInstall(context, url) {
  let portal = 0;
  await context.route(`**/${wasm}`, (route) => {
    if (!route.request().serviceWorker()) return route.continue();
    portal++;
    return route.fulfill(kPortal);
  });
  const errors = [];
  const page = await newPage(context, errors);
  await page.goto(url + query);
  await playToPrompt(page, 'a portal answering the worker');
  await poll('the worker\'s request', async () => ({ ok: portal > 0, seen: portal }));
  await settled(page);
  const kept = await page.evaluate(() => caches.keys());
  check(kept.length === 0, `the worker kept nothing of an install given a portal's page (${kept})`);
  await context.unrouteAll();
  await page.reload();
  await playToPrompt(page, 'the next load');
  await controlled(page);
  const magic = await page.evaluate(async (w) => {
    const r = await caches.match(w);
    return r ? Array.from(new Uint8Array(await r.arrayBuffer()).slice(0, 4)).join() : 'none';
  }, wasm);
  check(magic === '0,97,115,109', `then the worker keeps the game's own code (it starts ${magic})`);
  check(errors.length === 0, `no console error (${JSON.stringify(errors)})`);
  await page.close();
}

// Wrong answers in the worker's cache (a portal's page for the game's code, a 404 for a
// script): the page goes to the network for them, plays, and the cache is mended.
async function wrongInCache(context, url) {
  const page = await newPage(context, []);
  await page.goto(url + query);
  await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
  const [kept] = await controlled(page);
  await page.evaluate(async ({ kept, wasm, portal }) => {
    const cache = await caches.open(kept);
    await cache.put(wasm, new Response(portal.body, { headers: { 'Content-Type': portal.contentType } }));
    await cache.put('picture.js', new Response('not found', { status: 404 }));
  }, { kept, wasm, portal: kPortal });
  await page.reload();
  await playToPrompt(page, 'wrong answers in the cache');
  const mended = await poll('the cache mended', async () => {
    const m = await page.evaluate(async ({ kept, wasm }) => {
      const cache = await caches.open(kept);
      const code = await cache.match(wasm), script = await cache.match('picture.js');
      return [Array.from(new Uint8Array(await code.arrayBuffer()).slice(0, 4)).join(), script.status];
    }, { kept, wasm });
    return { ok: m[0] === '0,97,115,109' && m[1] === 200, seen: m.join(' ') };
  });
  check(mended.ok, 'the wrong answers in the cache were passed over, and replaced by the right ones');
  await page.close();
}

// An older build's worker that serves a portal's page for the game's code: the load
// fails, and the page drops that worker and its cache and loads again from the network,
// on that visit and on the first after the build is mended.
const kBrokenWorker = `
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => {
  if (e.request.url.endsWith('.wasm')) {
    e.respondWith(new Response(${JSON.stringify(kPortal.body)}, { headers: { 'Content-Type': 'text/html' } }));
  }
});
`;
// The page loaded without a failure, maybe after loading once more.
async function loadedAgain(page) {
  await poll('the game loaded, from the network', async () => {
    const s = await page.evaluate(() => (window.quorvane ? [quorvane.loaded, quorvane.failure] : ['not yet']))
        .catch((e) => [e.message]);
    return { ok: s[0] === true && s[1] === '', seen: s.join(' ') };
  }, 30000);
}
async function brokenWorker(context) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-page-'));
  fs.cpSync(args.page, dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'sw.js'), kBrokenWorker);
  const server = await serve(dir, plain);
  try {
    const errors = [];
    const page = await newPage(context, errors);
    await page.goto(server.url + query);
    await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
    await controlled(page);
    await page.reload();
    await loadedAgain(page);
    await playToPrompt(page, 'under a broken worker');
    check(await page.evaluate(() => !quorvane.failure), 'under a worker serving a portal\'s page, the page loads again and plays');
    // The build mended: the next visit, still under the broken worker, plays the game.
    fs.copyFileSync(path.join(args.page, 'sw.js'), path.join(dir, 'sw.js'));
    await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
    await controlled(page);
    await page.reload();
    await loadedAgain(page);
    await playToPrompt(page, 'the first visit after the mend');
    const version = await page.evaluate(() => quorvane.version);
    const kept = await poll('the mended worker', async () => {
      const k = await page.evaluate(() => caches.keys());
      return { ok: k.length === 1 && k[0] === `quorvane-${version}`, seen: k.join() };
    });
    check(kept.ok, 'the first visit after the mend plays, and the mended worker keeps the build');
    await page.close();
  } finally {
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const cases = [{ run: installable }, { run: offline }, { run: newVersion }, { run: portalAtInstall },
               { run: wrongInCache }, { run: brokenWorker }];
if (plain) cases.push({ run: isolatedByWorker });
runCases(args.page, cases);
