// tools/serve-web from outside, as a browser on another name or a curious client would
// try it:   node serve_test.js --page DIR
// It sends the page compressed with nosniff and the page's policy; refuses a link out
// of its folder, a folder listing, ../ and a foreign Host; closes an idle connection;
// and says in one line, failing, when its port is taken.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serve, root } = require('./lib');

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
    check(/\r\ncontent-security-policy: default-src 'self';/i.test(page), 'with the page\'s policy');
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
    for (const host of ['evil.example', 'localhost.evil.example', `attacker.test:${port}`, '']) {
      check(status(await get(port, '/', host)) === 403, `a foreign Host "${host}" is refused`);
    }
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
