// How the published page reaches a player: served small and cached, installable, playing
// offline after one visit, and a new version taken whole on the first visit after it is
// published. The page is served by web/serve.mjs, as scripts/web --serve serves it.
//
//   node delivery_test.mjs --page SITE --shot MIRTOK_SHOT --work DIR --linked DIR --source DIR
//                          [--chromium PATH]
//
// SITE is publish.mjs's folder; --linked holds the link's own outputs and --source the web
// folder, from which a second version is published. Prints the slow link's figures.

import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { parseArgs } from 'node:util';
import zlib from 'node:zlib';

import { PNG } from 'pngjs';

import { findChromium, launchChromium } from './page_host.mjs';
import { serveSite } from './serve.mjs';
import { waitFor as waitOn } from './wait.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    shot: { type: 'string' },
    work: { type: 'string' },
    linked: { type: 'string' },
    source: { type: 'string' },
    chromium: { type: 'string' },
  },
});
for (const name of ['page', 'shot', 'work', 'linked', 'source']) {
  if (!options[name]) {
    console.error('usage: delivery_test.mjs --page SITE --shot MIRTOK_SHOT --work DIR ' +
                  '--linked DIR --source DIR [--chromium PATH]');
    process.exit(2);
  }
}
const site = path.resolve(options.page);

const failures = [];
let checks = 0;
function check(what, ok, detail = '') {
  ++checks;
  if (!ok) {
    failures.push(what);
  }
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${!ok && detail ? ': ' + detail : ''}`);
}

// A request that fails (the server not up yet, a page between loads) counts as not yet.
const waitFor = (what, deadlineMs, condition) =>
  waitOn(what, deadlineMs, () => condition().catch(() => false));

// --- the site's files over HTTP ---------------------------------------------------------------

function get(origin, name, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(`${origin}/${name}`, { headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

const decoders = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync };
const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16);

function siteFiles(folder) {
  return fs.readdirSync(folder).filter((name) => !/\.(br|gz)$/.test(name));
}

// The names the page fetches by: the script the page names, the wasm the script names.
function namesOf(folder) {
  const page = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
  const script = page.match(/src="(index\.[0-9a-f]{16}\.js)"/)?.[1];
  const wasm = script &&
    fs.readFileSync(path.join(folder, script), 'utf8').match(/"(index\.[0-9a-f]{16}\.wasm)"/)?.[1];
  return { script, wasm };
}

async function servedAsPublished(origin) {
  const { script, wasm } = namesOf(site);
  check('the page names its script by a hash, and the script its wasm', script && wasm,
        `${script} ${wasm}`);
  for (const name of siteFiles(site).filter((n) => /\.[0-9a-f]{16}\./.test(n))) {
    check(`${name} is named by its content's hash`,
          name.includes(`.${hashOf(fs.readFileSync(path.join(site, name)))}.`));
  }
  for (const name of [script, wasm, 'index.html', 'sw.js', 'manifest.webmanifest',
                      'mirtok-calculator.html']) {
    check(`${name} has brotli and gzip copies beside it`,
          fs.existsSync(path.join(site, `${name}.br`)) && fs.existsSync(path.join(site, `${name}.gz`)));
  }

  const types = [
    ['', 'text/html', 'no-cache'],
    ['index.html', 'text/html', 'no-cache'],
    ['sw.js', 'text/javascript', 'no-cache'],
    ['manifest.webmanifest', 'application/manifest+json', 'no-cache'],
    [script, 'text/javascript', 'immutable'],
    [wasm, 'application/wasm', 'immutable'],
    [siteFiles(site).find((n) => n.endsWith('.png')), 'image/png', 'immutable'],
  ];
  for (const [name, type, caching] of types) {
    const { status, headers } = await get(origin, name);
    check(`/${name}: ${type}, Cache-Control ${caching}`,
          status === 200 && headers['content-type'].startsWith(type) &&
          headers['cache-control'].split(/, */).includes(caching),
          `${status} ${headers['content-type']} ${headers['cache-control']}`);
  }

  // What the browser accepts picks the copy; each decodes to the file itself.
  const codings = [
    ['gzip, deflate, br', 'br'],
    ['br;q=0, gzip', 'gzip'],
    ['gzip;q=1.0', 'gzip'],
    ['identity', undefined],
    [undefined, undefined],
  ];
  for (const name of [wasm, 'index.html']) {
    const raw = fs.readFileSync(path.join(site, name));
    for (const [accept, coding] of codings) {
      const { headers, body } = await get(origin, name, accept ? { 'Accept-Encoding': accept } : {});
      const decoded = coding ? decoders[coding](body) : body;
      check(`${name} for "${accept ?? 'no Accept-Encoding'}": ${coding ?? 'as it is'}`,
            headers['content-encoding'] === coding && decoded.equals(raw) &&
            Number(headers['content-length']) === body.length &&
            headers.vary === 'Accept-Encoding',
            `${headers['content-encoding']}, ${body.length} B`);
    }
  }
  const first = await get(origin, wasm, { 'Accept-Encoding': 'br' });
  const again = await get(origin, wasm, { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
  check('a file the browser holds is not sent again', again.status === 304 && again.body.length === 0);
  for (const name of ['..%2f..%2fetc%2fpasswd', '%2e%2e/%2e%2e/etc/passwd', 'nothing-here.js']) {
    check(`/${name} is not served`, (await get(origin, name)).status === 404);
  }
  const single = fs.readFileSync(path.join(site, 'mirtok-calculator.html'), 'utf8');
  check('the single-file page names no manifest', !single.includes('<link rel="manifest"'));
}

// A request as it comes, byte for byte, past what http.get would send; resolves to the status
// (0 when the server closed without one).
function rawRequest(origin, head) {
  const { hostname, port } = new URL(origin);
  return new Promise((resolve) => {
    const socket = net.connect(Number(port), hostname);
    let answer = '';
    socket.setTimeout(boundMs, () => socket.destroy());
    socket.on('connect', () => socket.write(Buffer.from(head, 'latin1')));
    socket.on('data', (part) => { answer += part.toString('latin1'); });
    socket.on('error', () => {});
    socket.on('close', () => resolve(Number(/^HTTP\/1\.[01] (\d{3})/.exec(answer)?.[1] ?? 0)));
  });
}
const boundMs = 10000;

// Whatever a page in the same browser may send to 127.0.0.1: each request gets its answer,
// and the server still serves the page after all of them.
async function hostileRequests(origin) {
  const asking = (target) => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;
  const table = [
    ['a NUL', asking('/%00'), 400],
    ['a NUL before a known name', asking('/index.html%00.png'), 400],
    ['a NUL byte as it is', asking('/index\0.html'), 400],
    ['a cut percent-encoding', asking('/%E0%A4%A'), 400],
    ['a percent sign with no digits', asking('/%ZZ'), 400],
    ['an encoding of no character', asking('/%C0%AF'), 400],
    ['a way out by dots', asking('/../../etc/passwd'), 404],
    ['a way out by encoded slashes', asking('/..%2f..%2fetc%2fpasswd'), 404],
    ['a file as a folder', asking('/index.html/x'), 404],
    ['a name too long for the system', asking('/' + 'a'.repeat(5000)), 404],
    ['a path of many slashes', asking('//' + '/'.repeat(2000)), 200],
    ['an absolute URL', asking('http://elsewhere/index.html'), 200],
    ['another method', 'DELETE /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 405],
    ['no request line at all', 'NONSENSE\r\n\r\n', 400],
    ['a header with no end', 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ' +
       'x'.repeat(20000) + '\r\n\r\n', 431],
  ];
  for (const [what, head, status] of table) {
    const got = await rawRequest(origin, head);
    check(`a hostile request, ${what}: ${status}`, got === status, String(got));
  }

  // A file that goes between its stat and its read (a new version published over it).
  const createReadStream = fs.createReadStream;
  const gone = path.join(options.work, 'site-gone');
  fs.cpSync(site, gone, { recursive: true });
  const server = await serveSite(gone);
  const goneOrigin = `http://127.0.0.1:${server.address().port}`;
  fs.createReadStream = (file, ...rest) => {
    fs.rmSync(file, { force: true });
    return createReadStream(file, ...rest);
  };
  let status;
  try {
    status = await rawRequest(goneOrigin, asking('/index.html'));
  } finally {
    fs.createReadStream = createReadStream;
  }
  check('a file gone between its stat and its read: 500', status === 500, String(status));
  check('after it the server goes on', (await get(goneOrigin, 'sw.js')).status === 200);
  server.close();

  const page = await get(origin, 'index.html');
  check('after every hostile request the page is still served',
        page.status === 200 && page.body.equals(fs.readFileSync(path.join(site, 'index.html'))));

  // A port already taken: one line that says so, and a failing exit.
  const { port } = new URL(origin);
  const taken = spawnSync(process.execPath, [new URL('./serve.mjs', import.meta.url).pathname,
                                             site, port], { encoding: 'utf8', timeout: boundMs });
  const lines = taken.stderr.trim().split('\n');
  check('serve.mjs on a port that is taken: one line, a failing exit',
        taken.status === 1 && lines.length === 1 && lines[0].includes(`port ${port}`) &&
        lines[0].includes('taken'), `${taken.status}: ${taken.stderr}`);
}

// --- pictures ---------------------------------------------------------------------------------

let shots = 0;
function shot(seed, steps) {
  const out = path.join(options.work, `delivery-${++shots}.png`);
  const run = spawnSync(options.shot, ['--seed', String(seed), '--scale', '1', ...steps, out],
                        { encoding: 'utf8' });
  if (run.status !== 0) {
    throw new Error(`mirtok-shot ${steps.join(' ')}: ${run.stderr}`);
  }
  return PNG.sync.read(fs.readFileSync(out));
}

function differing(a, b) {
  if (!a || a.width !== b.width || a.height !== b.height) {
    return Infinity;
  }
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    n += a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2];
  }
  return n;
}

async function canvasPicture(page) {
  const url = await page.evaluate(() => document.getElementById('game').toDataURL('image/png'));
  return PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

async function expectPicture(page, what, expected) {
  let last = null;
  await waitFor(what, 15000, async () => {
    last = await canvasPicture(page);
    return differing(last, expected) === 0;
  }).catch(() => {});
  check(what, differing(last, expected) === 0, `${differing(last, expected)} pixels differ`);
}

async function pressKey(page, row, column) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { x: r.left, y: r.top, scale: r.width / 460 };
  });
  await page.mouse.click(box.x + (55 + 70 * column) * box.scale, box.y + (135 + 70 * row) * box.scale);
}

async function firstPicture(page) {
  await waitFor('the first picture', 20000, () =>
    page.evaluate(() => performance.getEntriesByName('mirtok-first-picture').length > 0));
}

// Plays a press: the page as it stands is the game, whichever version served it.
async function plays(page, what, seed) {
  await expectPicture(page, `${what}: the first deal`, shot(seed, []));
  await pressKey(page, 1, 1);
  await expectPicture(page, `${what}: a press and the answer`,
                      shot(seed, ['--press', '1,1', '--frames', '30']));
}

async function visit(page, url) {
  await page.goto(url);
  await firstPicture(page);
}

async function openAt(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 800, height: 610, deviceScaleFactor: 1 });
  page.on('pageerror', (e) => errors.push(`${page.url()}: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && errors.push(`${page.url()}: ${m.text()}`));
  await visit(page, url);
  return page;
}
const errors = [];

// --- the slow link ----------------------------------------------------------------------------

const slowLink = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
                   uploadThroughput: 0.75e6 / 8 };

async function slowLinkLoad(browser, origin) {
  const { wasm } = namesOf(site);
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.createBrowserContext();  // nothing cached
    const page = await context.newPage();
    await page.setViewport({ width: 800, height: 610, deviceScaleFactor: 1 });
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', slowLink);
    const wasmRequest = { id: null, coding: null, bytes: 0 };
    client.on('Network.responseReceived', (e) => {
      if (e.response.url.endsWith(wasm)) {
        wasmRequest.id = e.requestId;
        wasmRequest.coding = e.response.headers['content-encoding'] ??
                             e.response.headers['Content-Encoding'] ?? 'none';
      }
    });
    client.on('Network.loadingFinished', (e) => {
      if (e.requestId === wasmRequest.id) {
        wasmRequest.bytes = e.encodedDataLength;
      }
    });
    await page.goto(`${origin}/?seed=2`);
    await firstPicture(page);
    // The first paint of anything (the loading line, once there is one) comes after the
    // deal's own paint when nothing else is drawn before it.
    const times = await waitFor('the first contentful paint', 15000, () => page.evaluate(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      return paint && { paint: paint.startTime,
                        deal: performance.getEntriesByName('mirtok-first-picture')[0].startTime };
    }));
    runs.push({ ...times, ...wasmRequest });
    if (i === 0) {
      await expectPicture(page, 'on the slow link, the first deal', shot(2, []));
      // A press before the rest of the wasm is in waits for it, and then plays.
      await pressKey(page, 1, 1);
      await expectPicture(page, 'on the slow link, a press made before the rest came in',
                          shot(2, ['--press', '1,1', '--frames', '30']));
      // The first deal was drawn from the wasm's first part alone: the rest was asked for once
      // that part was in, and came after the deal. (A fetch shows among the resources only
      // once it is done.)
      const rest = await page.evaluate(() => {
        const entries = performance.getEntriesByType('resource');
        const first = entries.find((e) => /index\.[0-9a-f]{16}\.wasm$/.test(e.name));
        const entry = entries.find((e) => /index\.deferred\.[0-9a-f]{16}\.wasm$/.test(e.name));
        return { deal: performance.getEntriesByName('mirtok-first-picture')[0].startTime,
                 first: first.responseEnd, asked: entry?.startTime, in: entry?.responseEnd };
      });
      check('on the slow link, the rest of the wasm is asked for after its first part came ' +
            'in, and comes after the first deal', rest.asked >= rest.first && rest.in > rest.deal,
            JSON.stringify(rest));
    }
    await context.close();
  }
  const coded = runs[0];
  const copy = fs.statSync(path.join(site, `${wasm}.${coded.coding === 'gzip' ? 'gz' : 'br'}`)).size;
  check('on the slow link, the wasm comes compressed', ['br', 'gzip'].includes(coded.coding) &&
        coded.bytes >= copy && coded.bytes < copy + 2048, `${coded.coding}, ${coded.bytes} B`);
  const median = (key) => runs.map((r) => r[key]).sort((a, b) => a - b)[1];
  console.log(`figure: slow link (1.6 Mbit/s, 150 ms), median of 3: first paint ` +
              `${median('paint').toFixed(0)} ms, first deal ${median('deal').toFixed(0)} ms; ` +
              `the wasm as ${coded.coding}, ${coded.bytes} B on the wire`);
}

// --- installable, offline, updated ------------------------------------------------------------

async function workerReady(page) {
  await waitFor('the service worker in control', 15000, () => page.evaluate(async () =>
    (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller !== null));
}

async function installable(page) {
  const client = await page.createCDPSession();
  let errorsLeft = null;
  await waitFor('no installability errors', 15000, async () => {
    errorsLeft = (await client.send('Page.getInstallabilityErrors')).installabilityErrors;
    return errorsLeft.length === 0;
  }).catch(() => {});
  check('Chromium finds the page installable', errorsLeft && errorsLeft.length === 0,
        JSON.stringify(errorsLeft));
  const { url, errors: manifestErrors, data } = await client.send('Page.getAppManifest');
  const manifest = data ? JSON.parse(data) : {};
  check('the manifest is read without errors', url.endsWith('manifest.webmanifest') &&
        manifestErrors.length === 0, JSON.stringify(manifestErrors));
  check('the manifest: standalone, any orientation, on the paper\'s white',
        manifest.display === 'standalone' && manifest.orientation === 'any' &&
        manifest.background_color === '#ffffff' && manifest.name === 'MIRTOK Calculator' &&
        Boolean(manifest.short_name));
  await client.detach();
  return manifest;
}

// The icons are the game's: the maskable one keeps its board inside the circle a launcher's
// mask leaves (80 % of the width), on paper to the edges.
function iconsDrawn(manifest) {
  const sizes = manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose}`).sort();
  check('icons at 192 and 512 px, and a maskable one',
        JSON.stringify(sizes) === JSON.stringify(['192x192 any', '512x512 any', '512x512 maskable']),
        sizes.join(', '));
  for (const icon of manifest.icons) {
    const png = PNG.sync.read(fs.readFileSync(path.join(site, icon.src)));
    const side = Number(icon.sizes.split('x')[0]);
    let violet = 0;
    let outside = 0;
    for (let y = 0; y < png.height; ++y) {
      for (let x = 0; x < png.width; ++x) {
        const i = 4 * (y * png.width + x);
        if (png.data[i] === 255 && png.data[i + 1] === 255 && png.data[i + 2] === 255) {
          continue;
        }
        ++violet;
        outside += Math.hypot(x + 0.5 - side / 2, y + 0.5 - side / 2) > 0.4 * side;
      }
    }
    check(`${icon.src}: ${png.width} x ${png.height}, drawn`, png.width === side &&
          png.height === side && violet > side * side / 20, `${violet} pixels of ink`);
    if (icon.purpose === 'maskable') {
      check(`${icon.src}: nothing outside the mask's circle`, outside === 0, `${outside} pixels`);
    }
  }
}

const secondShortName = 'MIRTOK 2';

// The manifest as the browser reads it for the page shown.
async function manifestShown(page) {
  const client = await page.createCDPSession();
  try {
    const { data } = await client.send('Page.getAppManifest');
    return data ? JSON.parse(data) : {};
  } finally {
    await client.detach();
  }
}

// A second version of the page, published from the link's outputs with a script and a wasm
// that differ from the first's (a line more, a custom section more) and play the same game.
function publishAnother() {
  const linked = path.join(options.work, 'linked-2');
  fs.rmSync(linked, { recursive: true, force: true });
  for (const name of ['index.html', 'index.js', 'index.wasm', 'index.deferred.wasm',
                      'mirtok-calculator.html', 'icons']) {
    fs.cpSync(path.join(path.resolve(options.linked), name), path.join(linked, name),
              { recursive: true });
  }
  fs.appendFileSync(path.join(linked, 'index.js'), '\nself.mirtokVersion = 2;\n');
  const name = Buffer.from('mirtok-version');
  const payload = Buffer.concat([Buffer.from([name.length]), name, Buffer.from([2])]);
  fs.appendFileSync(path.join(linked, 'index.wasm'),
                    Buffer.concat([Buffer.from([0, payload.length]), payload]));
  // A new name in the manifest too.
  const source = path.join(options.work, 'source-2');
  fs.mkdirSync(source, { recursive: true });
  fs.copyFileSync(path.join(path.resolve(options.source), 'service_worker.js'),
                  path.join(source, 'service_worker.js'));
  const manifest = JSON.parse(fs.readFileSync(path.join(path.resolve(options.source),
                                                        'manifest.webmanifest'), 'utf8'));
  manifest.short_name = secondShortName;
  fs.writeFileSync(path.join(source, 'manifest.webmanifest'), JSON.stringify(manifest));
  const out = path.join(options.work, 'site-2');
  execFileSync(process.execPath, [new URL('./publish.mjs', import.meta.url).pathname,
                                  '--build', linked, '--source', source, '--out', out], { stdio: ['ignore', 'ignore', 'inherit'] });
  return out;
}

// The scripts and wasms the page fetched, by name.
async function fetched(page) {
  return page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name)
    .filter((n) => /index\.[0-9a-f]{16}\.(js|wasm)$/.test(n)).map((n) => n.split('/').pop()).sort());
}

async function keptCaches(page) {
  return page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('mirtok-')));
}

// What the worker comes to: 'activated', or 'redundant' when its install failed.
async function workerOutcome(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.register('sw.js');
    const worker = registration.installing || registration.waiting || registration.active;
    const settled = () => ['activated', 'redundant'].includes(worker.state);
    while (!settled()) {
      await new Promise((resolve) => worker.addEventListener('statechange', resolve, { once: true }));
    }
    return worker.state;
  });
}

// From file://, where no worker can run, the single-file page plays and asks for none.
async function singleFileAsksNoWorker(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 800, height: 610, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(() => {
    window.__registered = 0;
    if (window.ServiceWorkerContainer) {
      const register = ServiceWorkerContainer.prototype.register;
      ServiceWorkerContainer.prototype.register = function (...args) {
        ++window.__registered;
        return register.apply(this, args);
      };
    }
  });
  await page.goto(`file://${path.join(site, 'mirtok-calculator.html')}?seed=4`);
  await firstPicture(page);
  await expectPicture(page, 'the single-file page from file://: the first deal', shot(4, []));
  check('the single-file page asks for no service worker',
        (await page.evaluate(() => window.__registered)) === 0);
  await context.close();
}

// A publisher caught halfway through copying the second version: the first one's worker
// beside the second one's page. The worker keeps nothing rather than a mix.
async function halfPublished(browser, secondSite) {
  const torn = path.join(options.work, 'site-torn');
  fs.cpSync(secondSite, torn, { recursive: true });
  for (const name of fs.readdirSync(site).filter((n) => n.startsWith('sw.js'))) {
    fs.copyFileSync(path.join(site, name), path.join(torn, name));
  }
  const server = await serveSite(torn);
  const context = await browser.createBrowserContext();
  const page = await openAt(context, `http://127.0.0.1:${server.address().port}/?seed=7`);
  const outcome = await workerOutcome(page);
  check('half published: the worker gives up', outcome === 'redundant', outcome);
  check('half published: nothing is kept', (await keptCaches(page)).length === 0);
  await context.close();
  server.close();
}

async function offlineAndUpdated(browser, secondSite) {
  let root = site;
  let server = await serveSite(() => root);
  const port = server.address().port;
  const origin = `http://127.0.0.1:${port}`;
  const offline = () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  });
  const online = async () => {
    server = await serveSite(() => root, port);
  };

  // The browser's own profile, not an incognito one: installing needs it.
  const context = browser.defaultBrowserContext();
  const first = namesOf(site);
  // One tab visits again and again, as a player's would.
  const page = await openAt(context, `${origin}/?seed=7`);
  await workerReady(page);
  iconsDrawn(await installable(page));

  await offline();
  await visit(page, `${origin}/?seed=7`);
  await plays(page, 'offline after one visit', 7);
  check('offline, the page is the one kept',
        JSON.stringify(await fetched(page)) === JSON.stringify([first.script, first.wasm].sort()));
  await online();

  const second = namesOf(secondSite);
  check('the second version has a script and a wasm of its own',
        second.script !== first.script && second.wasm !== first.wasm);
  root = secondSite;
  await visit(page, `${origin}/?seed=7`);
  check('the first visit after publishing plays the new version',
        (await page.evaluate(() => self.mirtokVersion)) === 2);
  check('it fetched the new script and wasm, none of the old',
        JSON.stringify(await fetched(page)) === JSON.stringify([second.script, second.wasm].sort()),
        (await fetched(page)).join(' '));
  check("the first visit after publishing has the new version's manifest",
        (await manifestShown(page)).short_name === secondShortName,
        (await manifestShown(page)).short_name);
  await plays(page, 'the new version', 7);
  await waitFor("the new version's files kept, the old ones dropped", 15000, async () => {
    const kept = await keptCaches(page);
    const worker = fs.readFileSync(path.join(secondSite, 'sw.js'), 'utf8');
    return kept.length === 1 && worker.includes(`"version": "${kept[0].slice('mirtok-'.length)}"`);
  }).then(() => check("the new version's files kept, the old ones dropped", true),
          async () => check("the new version's files kept, the old ones dropped", false,
                            (await keptCaches(page)).join(' ')));

  await offline();
  await visit(page, `${origin}/?seed=7`);
  check('offline, the new version plays', (await page.evaluate(() => self.mirtokVersion)) === 2);
  check("offline, the new version's manifest is the one kept",
        (await manifestShown(page)).short_name === secondShortName);
  check('offline, nothing of the old version is fetched',
        JSON.stringify(await fetched(page)) === JSON.stringify([second.script, second.wasm].sort()));
  await plays(page, 'the new version offline', 7);
  await page.close();
}


async function main() {
  const server = await serveSite(site);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(options.work, 'delivery-profile-'));
  const browser = await launchChromium(findChromium(options.chromium), profile, { protocolTimeout: 60000 });
  const started = Date.now();
  try {
    await servedAsPublished(origin);
    await hostileRequests(origin);
    await slowLinkLoad(browser, origin);
    const secondSite = publishAnother();
    await offlineAndUpdated(browser, secondSite);
    await halfPublished(browser, secondSite);
    await singleFileAsksNoWorker(browser);
  } finally {
    await browser.close();
    server.close();
  }
  check('the console shows no error', errors.length === 0, errors.join(' | '));
  console.log(`${checks - failures.length} of ${checks} delivery checks passed in ` +
              `${Date.now() - started} ms`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
