// The browser page's figures, both builds side by side in one run, in Debian's Chromium:
//   CHROME_PATH=/usr/bin/chromium node bench/lighthouse/page_bench.mjs [--runs N] [--page DIR]
// - Lighthouse 12 on the served page (tools/serve-web, which compresses as a static host
//   does), mobile and desktop: the median of N runs of each category's score, and the
//   bytes the page downloads (compressed, as sent);
// - the first title frame after Play (the Play click's event time to the frame drawn);
// - a cold first visit's first contentful paint (the cover) beside that of a minimal
//   page that only fills a canvas, served the same way.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import * as chromeLauncher from 'chrome-launcher';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..', '..');
const args = { runs: '3', page: path.join(root, 'build-web', 'page') };
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const runs = Number(args.runs);
const chrome = process.env.CHROME_PATH || '/usr/bin/chromium';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function serve(dir, plain) {
  const argv = [path.join(root, 'tools', 'serve-web'), '--port', '0', dir];
  if (plain) argv.splice(1, 0, '--plain');
  const server = spawn('python3', argv, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.on('exit', (code) => reject(new Error(`serve-web exited with status ${code}`)));
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/at (http:\/\/localhost:\d+\/)/);
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
  });
}

async function lighthouseRuns(url, formFactor) {
  const scores = { performance: [], accessibility: [], 'best-practices': [], seo: [] };
  const bytes = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await chromeLauncher.launch({
      chromePath: chrome,
      // Chromium's sandbox does not start as root (playwright-core adds the same flag there).
      chromeFlags: ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-sync',
                    ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])] });
    try {
      const result = await lighthouse(url, { port: browser.port, output: 'json', logLevel: 'error' },
                                      formFactor === 'desktop' ? desktopConfig : undefined);
      for (const c of Object.keys(scores)) scores[c].push(Math.round(result.lhr.categories[c].score * 100));
      bytes.push(result.lhr.audits['total-byte-weight'].numericValue);
      if (i === 0) {
        const failed = Object.values(result.lhr.audits)
            .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' &&
                           a.scoreDisplayMode !== 'notApplicable' && a.scoreDisplayMode !== 'manual')
            .map((a) => `${a.id}=${a.score}`);
        console.error(`  (${formFactor} ${url}: audits short of full marks: ${failed.join(' ')})`);
      }
    } finally {
      await browser.kill();
    }
  }
  const out = {};
  for (const c of Object.keys(scores)) out[c] = median(scores[c]);
  out.bytes = median(bytes);
  return out;
}

// A fresh browser on `url`: first contentful paint, and with `play`, the first title
// frame after the Play click.
async function coldVisit(url, play) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-bench-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chrome, headless: true, viewport: { width: 1280, height: 900 },
    args: ['--disable-gpu', '--no-first-run', '--disable-sync', '--disable-background-networking'] });
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
    const paint = await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0].startTime);
    if (!play) return { paint };
    await page.waitForFunction(() => document.getElementById('loading-bar').value === 1);
    await page.evaluate(() => document.getElementById('play').addEventListener('click', (e) => {
      window.playAt = e.timeStamp;
    }, { capture: true, once: true }));
    await page.click('#play');
    await page.waitForFunction(() => quorvane.firstFrameAt > 0);
    const title = await page.evaluate(() => quorvane.firstFrameAt - window.playAt);
    return { paint, title };
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const minimal = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-minimal-'));
fs.writeFileSync(path.join(minimal, 'index.html'), `<!doctype html><html lang="en"><head><meta charset="utf-8">
<title>canvas</title><style>html,body{margin:0;background:#000}</style></head>
<body><canvas id="c" width="640" height="480"></canvas><script src="fill.js"></script></body></html>\n`);
fs.writeFileSync(path.join(minimal, 'fill.js'),
                 "const g = document.getElementById('c').getContext('2d'); g.fillStyle = '#0a0'; g.fillRect(0, 0, 640, 480);\n");

const rows = [];
for (const [build, plain] of [['threads', false], ['asyncify', true]]) {
  const server = await serve(args.page, plain);
  const floor = await serve(minimal, plain);
  try {
    const mobile = await lighthouseRuns(server.url, 'mobile');
    const desktop = await lighthouseRuns(server.url, 'desktop');
    const visits = [], floors = [];
    for (let i = 0; i < Math.max(runs, 5); ++i) {
      visits.push(await coldVisit(server.url, true));
      floors.push(await coldVisit(floor.url, false));
    }
    rows.push({
      build, mobile, desktop,
      titleAfterPlayMs: median(visits.map((v) => v.title)),
      coverPaintMs: median(visits.map((v) => v.paint)),
      minimalPaintMs: median(floors.map((v) => v.paint)),
    });
  } finally {
    server.stop();
    floor.stop();
  }
}
fs.rmSync(minimal, { recursive: true, force: true });

const f = (x) => (typeof x === 'number' ? (Number.isInteger(x) ? String(x) : x.toFixed(1)) : x);
console.log(`Lighthouse 12.2.3, median of ${runs} runs (performance / accessibility / best practices / SEO; bytes as sent):`);
for (const r of rows) {
  for (const ff of ['mobile', 'desktop']) {
    const s = r[ff];
    console.log(`  ${r.build.padEnd(8)} ${ff.padEnd(7)} ${s.performance} / ${s.accessibility} / ${s['best-practices']} / ${s.seo}` +
                `   ${(s.bytes / 1024).toFixed(1)} KiB`);
  }
}
console.log(`Cold first visit at 1280x900, median of ${Math.max(runs, 5)}:`);
for (const r of rows) {
  console.log(`  ${r.build.padEnd(8)} cover's first contentful paint ${f(r.coverPaintMs)} ms, minimal canvas page ` +
              `${f(r.minimalPaintMs)} ms (x${(r.coverPaintMs / r.minimalPaintMs).toFixed(2)}); ` +
              `first title frame after Play ${f(r.titleAfterPlayMs)} ms`);
}
