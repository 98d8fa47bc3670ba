// Serves a published page (publish.mjs's folder) as a web server should: the brotli or gzip
// copy the browser accepts, with Content-Encoding; the hashed files kept for good and the
// others asked for again; the right types. Only on 127.0.0.1: it is for trying the page.
//
//   node serve.mjs DIR [PORT]        (8000 by default; 0 takes a free one)

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
};
// publish.mjs's names: NAME.<16 hex digits>.EXT.
const hashed = /\.[0-9a-f]{16}\.[a-z0-9]+$/;
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The codings ACCEPT (an Accept-Encoding header) allows, by name; q=0 refuses one.
function accepted(accept) {
  const allowed = new Set();
  for (const part of (accept || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) {
      allowed.add(name);
    }
  }
  return allowed;
}

// The file URL names under ROOT: null for one outside it, '' for a path that is no name at
// all (a bad percent-encoding, a NUL).
function fileOf(root, url) {
  let name;
  try {
    // A path of its own, even one that begins with two slashes, or an absolute URL.
    name = decodeURIComponent(new URL(url.startsWith('/') ? 'http://x' + url : url).pathname);
  } catch (error) {
    return '';
  }
  if (name.includes('\0')) {
    return '';
  }
  if (name.endsWith('/')) {
    name += 'index.html';
  }
  const file = path.join(root, name);
  return file.startsWith(root + path.sep) ? file : null;
}

// Not a file too where a part of the path is one (ENOTDIR), or the name is too long.
function isFile(file) {
  try {
    return fs.statSync(file, { throwIfNoEntry: false })?.isFile() ?? false;
  } catch (error) {
    return false;
  }
}

// What went wrong while serving ends that response, never the server.
function failed(response, error) {
  console.error(`serve.mjs: ${error.message}`);
  if (!response.headersSent) {
    response.writeHead(500, { 'Content-Type': 'text/plain' }).end('server error\n');
  } else {
    response.destroy();
  }
}

// A request handler serving the folder ROOT() names at the time of each request (a test
// publishes a new version under the same address).
export function siteHandler(root) {
  const serve = fileServer(root);
  return (request, response) => {
    try {
      serve(request, response);
    } catch (error) {
      failed(response, error);
    }
  };
}

function fileServer(root) {
  return (request, response) => {
    if (!['GET', 'HEAD'].includes(request.method)) {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = fileOf(path.resolve(root()), request.url);
    if (file === '') {
      response.writeHead(400, { 'Content-Type': 'text/plain' }).end('bad path\n');
      return;
    }
    if (!file || !isFile(file)) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const allowed = accepted(request.headers['accept-encoding']);
    const [coding, suffix] = encodings.find(([c, s]) => allowed.has(c) && isFile(file + s)) ??
                             [null, ''];
    const sent = file + suffix;
    const stat = fs.statSync(sent);
    const etag = `"${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}${suffix}"`;
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': hashed.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: etag,
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (coding) {
      headers['Content-Encoding'] = coding;
    }
    if (request.headers['if-none-match'] === etag) {
      response.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = stat.size;
    if (request.method === 'HEAD') {
      response.writeHead(200, headers).end();
      return;
    }
    // The file may be gone by now (a new version published over it): the headers wait until
    // it is open.
    const stream = fs.createReadStream(sent);
    stream.on('error', (error) => failed(response, error));
    stream.on('open', () => {
      response.writeHead(200, headers);
      stream.pipe(response);
    });
  };
}

// Serves ROOT (a folder, or a function naming one) on 127.0.0.1:PORT; resolves to the server.
export function serveSite(root, port = 0) {
  const server = http.createServer(siteHandler(typeof root === 'function' ? root : () => root));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const [root, port = '8000'] = process.argv.slice(2);
  if (!root || !/^\d+$/.test(port)) {
    console.error('usage: serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const server = await serveSite(path.resolve(root), Number(port)).catch((error) => {
    console.error(error.code === 'EADDRINUSE'
      ? `serve.mjs: port ${port} of 127.0.0.1 is taken: name another (0 takes a free one)`
      : `serve.mjs: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
}
