// tools/serve-web from outside, as a browser on another name or a curious client would
// try it:   node serve_test.js --page DIR
// It sends the page compressed (as the client's Accept-Encoding weighs it) with nosniff
// and the page's policy; refuses a link out of its folder, a folder listing, ../ and a
// foreign or malformed Host; closes an idle connection and one whose request does not
// come whole in time; lets only its own origin frame the page unless told of another
// (in Chromium); and says in one line, failing, when its port is taken.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serve, launch, root } = require('./lib');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
if (!args.page) {
  console.error('usage: serve_test.js --page DIR');
  process.exit(2);
}
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAIL'} - ${what}`);
  if (!ok) failures++;
};

// One request as written, on a raw socket: the status line and headers, and the body.
function raw(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(text));
    let data = Buffer.alloc(0);
    socket.on('data', (d) => { data = Buffer.concat([data, d]); });
    socket.on('end', () => resolve(data.toString('latin1')));
    socket.on('error', reject);
  });
}
const get = (port, target, host = `localhost:${port}`, extra = '') =>
  raw(port, `GET ${target} HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n${extra}\r\n`);
const status = (reply) => Number((reply.match(/^HTTP\/1\.[01] (\d+)/) || [])[1]);

// A client that sends its request one header line every 100 ms, 60 lines before the
// end of its headers (6 s), to a server that gives a request 1 s: the server closes the
// connection without an answer, whatever the machine's load (the request cannot be
// whole before 6 s, and each line keeps the connection from being idle).
async function slowRequest(dir) {
  const server = await serve(dir, false, ['--request-seconds', '1']);
  const port = Number(new URL(server.url).port);
  try {
    const seen = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      let data = '', sent = 0, closed = false;
      socket.on('data', (d) => { data += d.toString('latin1'); });
      socket.on('error', () => {});
      socket.on('close', () => { closed = true; resolve({ data, sent }); });
      socket.on('connect', async () => {
        socket.write(`GET / HTTP/1.1\r\nHost: localhost:${port}\r\n`);
        for (; sent < 60 && !closed; ++sent) {
          await new Promise((r) => setTimeout(r, 100));
          if (!closed) socket.write(`X-Line-${sent}: still coming\r\n`);
        }
        if (!closed) socket.end('\r\n');
      });
    });
    check(seen.data === '' && seen.sent < 60,
          `a request sent a line every 100 ms is cut off at the time limit, unanswered ` +
          `(after ${seen.sent} of 60 lines; answer "${seen.data.slice(0, 15)}")`);
    const quick = await get(port, '/');
    check(status(quick) === 200, 'a request sent whole at once is answered under the same limit');
  } finally {
    server.stop();
  }
}

// In Chromium: a page of another origin (127.0.0.1 against localhost) framing the game's
// page is refused by default, and shown when serve-web is told to allow it.
async function framing(dir) {
  const framer = http.createServer((req, res) => {
    const target = new URL(req.url, 'http://x').searchParams.get('page');
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>host</title><iframe src="${target}" width=640 height=520></iframe>`);
  });
  await new Promise((r) => framer.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${framer.address().port}`;
  const browser = await launch();
  try {
    for (const allowed of [false, true]) {
      const server = await serve(dir, true, allowed ? ['--allow-frame', origin] : []);
      try {
        const page = await browser.context.newPage();
        const refused = [];
        page.on('console', (m) => { if (/frame-ancestors/.test(m.text())) refused.push(m.text()); });
        await page.goto(`${origin}/?page=${encodeURIComponent(server.url)}`);
        const frame = page.frames().find((f) => f !== page.mainFrame());
        let game = false;
        if (frame) {
          await frame.waitForLoadState('load');
          game = await frame.evaluate(() => typeof window.quorvane === 'object' &&
                                             document.getElementById('play') !== null).catch(() => false);
          if (game) await frame.waitForFunction(() => window.quorvane.version !== '');
        }
        check(allowed ? game && refused.length === 0 : !game && refused.length > 0,
              allowed ? `with --allow-frame ${origin}, a page there frames the game` :
                        `by default a page of another origin cannot frame the game (${refused[0] || 'not refused'})`);
        await page.close();
      } finally {
        server.stop();
      }
    }
  } finally {
    await browser.close();
    framer.close();
  }
}

async function main() {
  // A copy of the page with a link to a file outside it, a link to a folder outside it,
  // and a folder of its own without an index.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-serve-'));
  fs.cpSync(args.page, dir, { recursive: true });
  const secret = path.join(os.tmpdir(), `quorvane-secret-${process.pid}.txt`);
  fs.writeFileSync(secret, 'not for the page\n');
  fs.symlinkSync(secret, path.join(dir, 'secret.txt'));
  fs.symlinkSync(os.tmpdir(), path.join(dir, 'outside'));
  fs.mkdirSync(path.join(dir, 'folder'));
  fs.writeFileSync(path.join(dir, 'folder', 'inside.txt'), 'inside\n');
  fs.symlinkSync(path.join(dir, 'folder', 'inside.txt'), path.join(dir, 'link-inside.txt'));
  const server = await serve(dir, false);
  const port = Number(new URL(server.url).port);
  try {
    const page = await get(port, '/', `localhost:${port}`, 'Accept-Encoding: gzip\r\n');
    const body = Buffer.from(page.slice(page.indexOf('\r\n\r\n') + 4), 'latin1');
    check(status(page) === 200 && /\r\ncontent-encoding: gzip\r\n/i.test(page) &&
          zlib.gunzipSync(body).toString().includes('<title>Quorvane</title>'), 'the page is sent gzipped');
    check(/\r\nx-content-type-options: nosniff\r\n/i.test(page), 'with X-Content-Type-Options: nosniff');
    const policy = (page.match(/\r\ncontent-security-policy: ([^\r]*)\r\n/i) || [])[1] || '';
    const meta = (fs.readFileSync(path.join(dir, 'index.html'), 'utf8')
        .match(/http-equiv="Content-Security-Policy" content="([^"]*)"/) || [])[1];
    check(meta && policy === `${meta}; frame-src 'self'; frame-ancestors 'self'`,
          `with the page's policy and frame-ancestors 'self' (${policy})`);
    // Accept-Encoding as weighed: q=0 refuses a coding.
    for (const [accept, gzipped] of [['gzip;q=0', false], ['gzip; q=0.0, identity', false], ['*;q=0', false],
                                     ['gzip;q=0.5, br', true], ['*', true], ['identity', false], ['GZIP', true]]) {
      const reply = await get(port, '/', `localhost:${port}`, `Accept-Encoding: ${accept}\r\n`);
      const sent = /\r\ncontent-encoding: gzip\r\n/i.test(reply);
      check(status(reply) === 200 && sent === gzipped && (gzipped || reply.includes('<title>Quorvane</title>')),
            `Accept-Encoding "${accept}": ${gzipped ? 'gzipped' : 'sent as it is'} (gzip: ${sent})`);
    }
    const cases = [
      ['/secret.txt', 404, 'a link to a file outside the folder'],
      ['/outside/', 404, 'a link to a folder outside'],
      [`/outside/quorvane-secret-${process.pid}.txt`, 404, 'a file through a link to a folder outside'],
      ['/folder/', 404, 'a folder without a page: no listing'],
      ['/../../etc/passwd', 404, '../ in the path'],
      ['/%2e%2e/%2e%2e/etc/passwd', 404, 'an encoded ../'],
      ['/folder/inside.txt', 200, 'a file inside'],
      ['/link-inside.txt', 200, 'a link that stays inside'],
    ];
    for (const [target, want, what] of cases) {
      const reply = await get(port, target);
      check(status(reply) === want && !reply.includes('not for the page') && !reply.includes('root:'),
            `${what}: ${target} answers ${want} (${status(reply)})`);
    }
    for (const host of ['evil.example', 'localhost.evil.example', `attacker.test:${port}`, '',
                        'localhost:80@evil.com', '[::1]evil', `localhost:${port}:80`, 'localhost:', `localhost :${port}`,
                        'user@localhost', '[::1', `[::1]:${port}x`]) {
      check(status(await get(port, '/', host)) === 403, `a foreign or malformed Host "${host}" is refused`);
    }
    const twice = await raw(port, `GET / HTTP/1.1\r\nHost: localhost\r\nHost: evil.example\r\nConnection: close\r\n\r\n`);
    check(status(twice) === 403, 'two Host headers are refused');
    for (const host of [`127.0.0.1:${port}`, `[::1]:${port}`, 'localhost']) {
      check(status(await get(port, '/', host)) === 200, `the loopback Host "${host}" is answered`);
    }
    // An idle connection: closed by the server within its idle time (and not at once).
    const started = Date.now();
    const closed = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.on('close', () => resolve(Date.now() - started));
      socket.on('error', () => {});
      setTimeout(() => { socket.destroy(); resolve(-1); }, 30000);
    });
    check(closed > 1000, `an idle connection is closed by the server (after ${closed} ms)`);
    await slowRequest(dir);
    await framing(dir);
    // The port taken: one line, a failed status.
    const again = spawnSync('python3', [path.join(root, 'tools', 'serve-web'), '--port', String(port), dir],
                            { encoding: 'utf8', timeout: 10000 });
    const lines = again.stderr.trim().split('\n');
    check(again.status === 1 && lines.length === 1 && lines[0].includes(`port ${port}`),
          `a port in use: status ${again.status}, "${again.stderr.trim()}"`);
  } finally {
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(secret, { force: true });
  }
  console.log(failures ? `${failures} failed` : 'all passed');
  process.exit(failures ? 1 : 0);
}
main().catch((e) => {
  console.log(`FAIL - ${e.message}`);
  process.exit(1);
});
