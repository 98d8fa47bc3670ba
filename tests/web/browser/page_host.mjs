// What every script that plays the page in Chromium shares: the built page served on
// 127.0.0.1, and Chromium started headless with nothing of its own reaching for the network
// (this machine's closed network refuses those connections, many at a time).

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves FOLDER on a free port of 127.0.0.1; resolves to the listening server.
export function servePage(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function originOf(server) {
  return `http://127.0.0.1:${server.address().port}`;
}

// Chromium headless with a fresh profile in PROFILE; OPTIONS go to puppeteer.launch, ARGS to
// Chromium beside the usual ones.
export function launchChromium(executablePath, profile, options = {}, extraArgs = []) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--force-color-profile=srgb', '--hide-scrollbars',
                '--remote-debugging-pipe', ...extraArgs];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');  // root may not use the sandbox
  }
  return puppeteer.launch({ executablePath, ignoreDefaultArgs: true, args, pipe: true, ...options });
}
