// What the browser tests and the benchmarks share: the page server, Debian's Chromium
// through playwright-core, and reading the game's screen back from the page.
'use strict';
const { spawn } = require('child_process');
const path = require('path');
const { chromium } = require('playwright-core');

const root = path.join(__dirname, '..', '..');

// Serves `page` on a free localhost port; `plain` leaves out the cross-origin headers;
// `options`: more of serve-web's.
function serve(page, plain, options = []) {
  const args = [path.join(root, 'tools', 'serve-web'), '--port', '0', ...options, page];
  if (plain) args.splice(1, 0, '--plain');
  const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.on('exit', (code) => reject(new Error(`serve-web exited with status ${code}`)));
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/at (http:\/\/localhost:\d+\/)/);
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
  });
}

// A fresh browser with a fresh profile; the viewport holds a 640x480 picture above the
// 40px bar unless told otherwise. `device` adds context options (touch emulation).
async function launch(viewport = { width: 640, height: 520 }, device = {}) {
  const fs = require('fs');
  const profile = fs.mkdtempSync(path.join(require('os').tmpdir(), 'quorvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport,
    deviceScaleFactor: 1,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--disable-quic'],
    ...device,
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close, profile };
}

async function poll(what, test, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await test();
    if (last.ok) return last;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; last: ${last.seen}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Reports each breach of the page's Content-Security-Policy to `fail`, as the page sees
// it (a refused style, image, script or connection).
function watchPolicy(page, fail) {
  page.on('console', (m) => {
    if (m.type() === 'error' && m.text().startsWith('policy violation:')) fail(m.text());
  });
  return page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI} ${e.sourceFile}:${e.lineNumber}`);
    });
  });
}

// Reads a play-mode frame's text grid (80x30 cells of 8x16) by matching each cell's lit
// pixels with the glyph tables; code page 437's é reads as "é".
function makeReader(font) {
  const byPattern = new Map();
  for (let c = 255; c >= 0; --c) {
    // Printable ASCII wins where glyphs look alike (space, 0 and 255 are all blank).
    if (c >= 32 && c < 127) continue;
    byPattern.set(font[c].join(','), c);
  }
  for (let c = 126; c >= 32; --c) byPattern.set(font[c].join(','), c);
  // The entry's cursor is a solid cell: it reads as a blank.
  byPattern.set(new Array(16).fill(255).join(','), 32);
  byPattern.set(new Array(16).fill(0).fill(255, 14).join(','), 32);
  const shown = (c) => (c === 0x82 ? 'é' : c >= 32 && c < 127 ? String.fromCharCode(c) : '?');
  return function rows(frame) {
    if (frame.width !== 640 || frame.height !== 480) return [];
    const out = [];
    for (let row = 0; row < 30; ++row) {
      let text = '';
      for (let col = 0; col < 80; ++col) {
        const bytes = [];
        for (let y = 0; y < 16; ++y) {
          let bits = 0;
          const at = (row * 16 + y) * 640 + col * 8;
          for (let x = 0; x < 8; ++x) if (frame.pixels[at + x] !== '0') bits |= 0x80 >> x;
          bytes.push(bits);
        }
        const c = byPattern.get(bytes.join(','));
        text += c === undefined ? '\u25a1' : shown(c);
      }
      out.push(text.replace(/ +$/, ''));
    }
    return out;
  };
}

// The checks of one test file, for one build: each prints a line, and `runCases` ends the
// process failed when any check failed. Each case runs in a browser of its own against
// the page, served without the cross-origin headers for the Asyncify build.
function suite(build) {
  let failures = 0;
  const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAIL'} - ${build}: ${what}`);
    if (!ok) failures++;
  };
  // CASE=name runs that case alone.
  async function runCases(page, cases) {
    if (process.env.CASE) cases = cases.filter(({ run }) => run.name === process.env.CASE);
    const server = await serve(page, build === 'asyncify');
    try {
      for (const { run, viewport, device } of cases) {
        const browser = await launch(viewport, device);
        try {
          await run(browser.context, server.url);
        } catch (e) {
          check(false, `${run.name}: ${e.message}`);
        } finally {
          await browser.close();
        }
      }
    } finally {
      server.stop();
    }
    console.log(failures ? `${failures} failed` : 'all passed');
    process.exit(failures ? 1 : 0);
  }
  // A new tab of `context` on the page, once the cover's Play has started the run and
  // the page has drawn its first frame; a script error in it fails a check.
  async function open(context, url) {
    const page = await context.newPage();
    page.on('pageerror', (e) => check(false, `no script error (${e.message})`));
    watchPolicy(page, (what) => check(false, `no policy violation (${what})`));
    await page.goto(url);
    await page.click('#play');
    await poll('the first frame', async () => {
      const n = await page.evaluate(() => (window.quorvane ? window.quorvane.framesDrawn : 0));
      return { ok: n > 0, seen: n };
    });
    return page;
  }
  return { check, runCases, open };
}

module.exports = { serve, launch, poll, makeReader, suite, watchPolicy, root };
