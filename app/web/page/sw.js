// The offline worker: the page's files are kept in a cache named after the build, so the game
// starts without a network after the first visit, and a new build (a new build-id.js, which the
// browser compares on every visit) fills a new cache and drops the old one.
'use strict';
try {
  importScripts('build-id.js');  // self.TARN_BUILD, a hash of the built files; self.TARN_FILES
} catch (e) {
  self.TARN_BUILD = '';
}
var BUILD = self.TARN_BUILD || '';
var CACHE = 'tarn-' + (BUILD || 'unversioned');
// The page's files, as the build listed them; anything else it asks for is kept as it arrives.
var CORE = ['./'].concat(self.TARN_FILES || ['index.html']);

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // One at a time would leave a half-filled cache on a failure; addAll keeps none.
    return cache.addAll(CORE.map(function (u) { return new Request(u, {cache: 'reload'}); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('tarn-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

function keep(request, response) {
  if (response && response.ok && response.type === 'basic') {
    var copy = response.clone();
    caches.open(CACHE).then(function (cache) { return cache.put(request, copy); });
  }
  return response;
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  // The servers the game talks to, and anything not the page's own, go to the network as usual.
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (url.pathname.endsWith('/sw.js') || url.pathname.endsWith('/build-id.js')) return;
  // The page's address carries the game's options; the cached page is the same for all of them.
  var options = {ignoreSearch: request.mode === 'navigate'};
  // A visit asks whether a new build is out (the browser alone may wait a day to look); the next
  // visit then starts it.
  if (request.mode === 'navigate') self.registration.update().catch(function () {});
  if (!BUILD) {
    // Without a build id the cache cannot tell builds apart: the network first, the cache offline.
    event.respondWith(fetch(request).then(function (r) { return keep(request, r); }, function () {
      return caches.match(request, options);
    }));
    return;
  }
  event.respondWith(caches.match(request, options).then(function (hit) {
    return hit || fetch(request).then(function (r) { return keep(request, r); });
  }));
});
