// The offline cache. The build writes PREFIX, CACHE and FILES above this code: every file of the
// page's bundle, and a cache name that changes with any of them, so each release has a cache of its own.

// Every file of this release or none: a file that cannot be fetched fails the install, and its
// half-made cache goes with it. Each is fetched past the HTTP cache, which may hold an older release.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((path) => new Request(path, { cache: 'reload' }))))
    .catch((error) => caches.delete(CACHE).then(() => { throw error; })));
});

// A new release becomes active once no page runs the one before, never in the middle of a page's
// life: it then deletes every older cache of the game and takes over pages opened without a worker.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// This release's files from its own cache only; anything else (the version check) from the network,
// unstored.
self.addEventListener('fetch', (event) => {
  event.respondWith(caches.match(event.request, { cacheName: CACHE }).then((hit) => hit || fetch(event.request)));
});
