// The page's files kept for playing offline. publish.mjs writes this worker as sw.js, with
// `published` before it: the version, and every file with the digest of its content. The
// script and the wasm carry that digest in their names, so one version's files never mix with
// another's; the page and every other file whose name does not change with its content (the
// manifest) are asked of the network first, so that a new version is the one played and named
// on the first visit after it is published, and the one kept is played only offline.
'use strict';

/* global published */
const cacheName = 'mirtok-' + published.version;
const pageUrl = './';
const hashedUrls = new Set(published.files.filter((file) => file.hashed)
  .map((file) => new URL(file.url, self.location.href).href));

// A file whose content is not what this worker was written for (the server already has a
// newer version) fails the install; the next visit brings the newer worker.
async function keep(cache, file) {
  const response = await fetch(file.url, {
    cache: file.hashed ? 'default' : 'no-cache',
    integrity: file.integrity,
  });
  if (!response.ok) {
    throw new Error(`${file.url}: ${response.status}`);
  }
  await cache.put(file.url, response);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    try {
      await Promise.all(published.files.map((file) => keep(cache, file)));
    } catch (error) {
      await caches.delete(cacheName);  // half a version is kept by nobody
      throw error;
    }
    // Nothing of an open page is fetched again once it plays: the new files can serve at once.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('mirtok-') && name !== cacheName) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

async function fromCache(request) {
  const cache = await caches.open(cacheName);
  return cache.match(request, { ignoreSearch: true });
}

// The network's answer, else the one kept (KEPT, the request's own by default) when offline.
function fromNetwork(request, kept = request) {
  return fetch(request).catch(async (error) => {
    const answer = await fromCache(kept);
    if (!answer) {
      throw error;
    }
    return answer;
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) {
    return;
  }
  if (request.mode === 'navigate') {
    event.respondWith(fromNetwork(request, pageUrl));
    return;
  }
  url.search = '';
  if (!hashedUrls.has(url.href)) {
    event.respondWith(fromNetwork(request));
    return;
  }
  event.respondWith(fromCache(request).then((kept) => kept || fetch(request)));
});
