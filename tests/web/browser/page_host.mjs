// What every script that plays the page in Chromium shares: the built page served on
// 127.0.0.1, and Chromium started headless with nothing of its own reaching for the network
// (this machine's closed network refuses those connections, many at a time).

import fs from 'node:fs';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import { serveSite } from './serve.mjs';

// The Chromium to drive: CHOSEN (a test's --chromium), else $CHROMIUM, else the first found on
// PATH, since players' browsers live where their systems put them.
export function findChromium(chosen) {
  if (chosen || process.env.CHROMIUM) {
    return chosen || process.env.CHROMIUM;
  }
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) {
        return candidate;
      }
    }
  }
  throw new Error('no chromium on PATH: set CHROMIUM or pass --chromium');
}

// Serves FOLDER on a free port of 127.0.0.1 as scripts/web --serve does (web/serve.mjs, copied
// beside this file); resolves to the listening server.
export function servePage(folder) {
  return serveSite(folder);
}

export function originOf(server) {
  return `http://127.0.0.1:${server.address().port}`;
}

// Chromium headless with a fresh profile in PROFILE; OPTIONS go to puppeteer.launch, ARGS to
// Chromium beside the usual ones.
export async function launchChromium(executablePath, profile, options = {}, extraArgs = []) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--force-color-profile=srgb', '--hide-scrollbars',
                '--remote-debugging-pipe', ...extraArgs];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');  // root may not use the sandbox
  }
  const browser = await puppeteer.launch({ executablePath, ignoreDefaultArgs: true, args,
                                           pipe: true, ...options });
  // A browser that has ended leaves its pipe broken, and puppeteer's next write raises EPIPE as
  // an unhandled error that ends the whole test, even as it closes the browser after every
  // check passed. A command sent to a browser that is gone fails on its own, and says so.
  for (const stream of browser.process()?.stdio ?? []) {
    stream?.on?.('error', () => {});
  }
  // Headless Chromium quits once its last tab closes, as a test closes one context before it
  // opens the next: a blank tab stays open to the end.
  await browser.newPage();
  return browser;
}
