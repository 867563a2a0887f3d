// Offline worker for the page when it is served over the web. It keeps one
// cache per build: the page shell and every file of the build, answers
// navigations with the cached page shell, and drops older builds' caches.
/* global self, caches, fetch, URL */
const PRECACHE = __QUAVEL_PRECACHE__;
const CACHE_PREFIX = "quavel-precache-";
const CACHE_NAME = CACHE_PREFIX + __QUAVEL_CACHE_VERSION__;
const SHELL = "/index.html";

self.addEventListener("install", (event) => {
  self.skipWaiting();
  event.waitUntil(
    caches.open(CACHE_NAME).then((cache) =>
      // "reload" skips the browser's HTTP cache, so a new build never stores
      // a stale copy of a file without a content-hashed name.
      cache.addAll(PRECACHE.map((entry) => new Request(entry.url, { cache: "reload" }))),
    ),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names.filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE_NAME).map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(
      caches
        .open(CACHE_NAME)
        .then((cache) => cache.match(SHELL))
        .then((shell) => shell || fetch(request)),
    );
    return;
  }
  event.respondWith(
    caches
      .open(CACHE_NAME)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((cached) => cached || fetch(request)),
  );
});
