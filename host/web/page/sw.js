// The page offline: every file of this build is kept under the build's version when the
// worker installs, and served from there; the page itself and the version are asked of
// the network first, so a new build is seen on the next load (its worker then replaces
// this one and the old files go). Each answer carries the two cross-origin isolation
// headers, so that from the second load on the page runs its threaded build even from a
// static host that sends neither.
const kVersion = '@VERSION@';  // tools/stamp-web writes the build's version and files
const kFiles = ['@FILES@'];
const kCache = `quorvane-${kVersion}`;
const kNetworkFirst = new Set(['', 'index.html', 'version.json']);

self.addEventListener('install', (event) => {
  // All of them or none: a cache half filled goes, and the next load tries again.
  event.waitUntil(caches.open(kCache)
      .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting(), (error) => caches.delete(kCache).then(() => { throw error; })));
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

async function fromCache(name) {
  const cache = await caches.open(kCache);
  return cache.match(name || 'index.html', { ignoreSearch: true });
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

async function cacheFirst(request, name) {
  return (await fromCache(name)) || fetch(request);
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
