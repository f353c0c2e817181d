// The page offline: every file of this build is kept under the build's version when the
// worker installs, and served from there; the page itself and the version are asked of
// the network first, so a new build is seen on the next load (its worker then replaces
// this one and the old files go). Each answer carries the two cross-origin isolation
// headers, so that from the second load on the page runs its threaded build even from a
// static host that sends neither. Only this build's own files are kept: an answer that
// is not (an error page from a proxy or a portal, a 404) is never stored, and one found
// in the cache is passed over for the network.
const kVersion = '@VERSION@';  // tools/stamp-web writes the build's version and files
const kFiles = ['@FILES@'];
const kDigests = {'@DIGESTS@': ''};  // each file's SHA-256 but version.json's
const kCache = `quorvane-${kVersion}`;
const kNetworkFirst = new Set(['', 'index.html', 'version.json']);

const hex = (bytes) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');

// Whether `response` is this build's `name`: a whole 200 answer with the file's bytes.
async function isOurs(name, response) {
  if (!response || response.status !== 200 || response.type === 'opaque' || response.type === 'opaqueredirect') {
    return false;
  }
  try {
    if (name === 'version.json') return (await response.clone().json()).version === kVersion;
    const digest = kDigests[name];
    if (digest === undefined) return true;  // not one of the build's files
    return hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === digest;
  } catch (error) {
    return false;  // a body cut short, or not JSON
  }
}

self.addEventListener('install', (event) => {
  // All of them or none: a cache half filled goes, and the next load tries again.
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    try {
      await Promise.all(kFiles.map(async (file) => {
        const response = await fetch(new Request(file, { cache: 'no-cache' }));
        if (!(await isOurs(file, response))) throw new Error(`${file} is not this build's (${response.status})`);
        await cache.put(file, response);
      }));
    } catch (error) {
      await caches.delete(kCache);
      throw error;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quorvane-') && k !== kCache)
                                      .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

// The answer read whole first: a body handed on as a stream would keep this worker's
// event going until the page had read it all, and hold back a new build's worker.
async function isolated(response) {
  if (!response || response.status === 0 || response.type === 'opaque') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  const body = response.status === 204 || response.status === 304 ? null : await response.arrayBuffer();
  return new Response(body, { status: response.status, statusText: response.statusText, headers });
}

// The kept answer for `name`, when it is right.
async function fromCache(name) {
  const cache = await caches.open(kCache);
  const file = name || 'index.html';
  const kept = await cache.match(file, { ignoreSearch: true });
  return kept && (await isOurs(file, kept)) ? kept : undefined;
}

async function networkFirst(request, name) {
  try {
    const response = await fetch(request, { cache: 'no-cache' });
    if (response.ok) return response;
    return (await fromCache(name)) || response;
  } catch (error) {
    const cached = await fromCache(name);
    if (cached) return cached;
    throw error;
  }
}

// A kept answer that is wrong is replaced by the network's, when that one is right.
async function cacheFirst(request, name) {
  const kept = await fromCache(name);
  if (kept) return kept;
  const response = await fetch(request);
  if (name in kDigests && (await isOurs(name, response))) {
    const copy = response.clone();
    caches.open(kCache).then((cache) => cache.put(name, copy)).catch(() => {});
  }
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  const first = request.mode === 'navigate' || kNetworkFirst.has(name) ? networkFirst : cacheFirst;
  event.respondWith(first(request, name).then(isolated));
});
