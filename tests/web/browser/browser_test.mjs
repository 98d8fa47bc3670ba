// The game's web page in a real Chromium, played as a person would: every picture, read back
// from the canvas and taken as a screenshot, equals mirtok-shot's for the same steps.
//
//   node browser_test.mjs --page DIR --shot MIRTOK_SHOT --work DIR [--chromium PATH] [--icon PNG]
//
// The page is served from DIR on 127.0.0.1 by this script; the browser's profile and the
// pictures live under the work folder. Chromium is --chromium, else $CHROMIUM, else the
// first chromium on PATH. --icon is the desktop's 32 x 32 icon, which the tab's must equal.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { PNG } from 'pngjs';

import { findChromium, launchChromium, originOf, servePage } from './page_host.mjs';
import { waitFor } from './wait.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    shot: { type: 'string' },
    work: { type: 'string' },
    chromium: { type: 'string' },
    icon: { type: 'string' },
    only: { type: 'string' },  // a comma-separated list of the groups below, to run them alone
  },
});
for (const name of ['page', 'shot', 'work']) {
  if (!options[name]) {
    console.error(`usage: browser_test.mjs --page DIR --shot MIRTOK_SHOT --work DIR [--chromium PATH]`);
    process.exit(2);
  }
}

const stage = { width: 460, height: 370 };
const keyCentre = (row, column) => ({ x: 55 + 70 * column, y: 135 + 70 * row });
const buttons = {
  'new-game': { x: 340, y: 37.5 },
  'comp-begins': { x: 340, y: 86.5 },
  level: { x: 340, y: 135.5 },
  help: { x: 340, y: 184.5 },
  'more-games': { x: 340.3, y: 233.5 },
  exit: { x: 340, y: 281.5 },
};
const soundToggle = { x: (385.25 + 453.25) / 2, y: (346.05 + 366.05) / 2 };

// --- waiting on conditions ----------------------------------------------------------------------

// How long a step may take: a bound that a loaded two-core machine meets (Chromium drawing in
// software beside a parallel test run), never how long it is expected to take. Figures are
// bench/web_figures.sh's.
const boundMs = 10000;

// --- pictures -------------------------------------------------------------------------------------

let shots = 0;
function shot(seed, scale, steps) {
  const out = path.join(options.work, `shot-${++shots}.png`);
  const run = spawnSync(options.shot,
                        ['--seed', String(seed), '--scale', String(scale), ...steps, out],
                        { encoding: 'utf8' });
  if (run.status !== 0) {
    throw new Error(`mirtok-shot ${steps.join(' ')}: ${run.stderr}`);
  }
  return PNG.sync.read(fs.readFileSync(out));
}

// Pixels whose colour differs; every pixel when the sizes do.
function differing(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return a.width * a.height || 1;
  }
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) {
      ++n;
    }
  }
  return n;
}

async function canvasPicture(page) {
  const url = await page.evaluate(() => document.getElementById('game').toDataURL('image/png'));
  return PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

// The focus mark's box in device pixels of the viewport, a pixel more on every side for its
// anti-aliased edge; null while it is not shown.
async function markBox(page) {
  return page.evaluate(() => {
    const mark = document.getElementById('focus-mark');
    if (!mark || mark.hidden) {
      return null;
    }
    const r = mark.getBoundingClientRect();
    const dpr = window.devicePixelRatio;
    const x = Math.floor(r.left * dpr) - 1;
    const y = Math.floor(r.top * dpr) - 1;
    return { x, y, width: Math.ceil(r.right * dpr) + 1 - x, height: Math.ceil(r.bottom * dpr) + 1 - y };
  });
}

const inBox = (box, x, y) => box && x >= box.x && x < box.x + box.width && y >= box.y &&
                             y < box.y + box.height;

// The whole viewport as the screen shows it (a clip would ignore the page's zoom): the stage's
// device pixels cut out of it, and how many pixels outside the stage are not the white paper.
// Where the keyboard's focus mark shows, the stage's pixels under it are taken from EXPECTED
// (the picture the stage should show; the canvas itself is checked apart) and `marked` counts
// the pixels the mark changed.
async function screenPicture(page, expected = null) {
  const screen = PNG.sync.read(Buffer.from(await page.screenshot()));
  const { box, dpr } = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { box: { x: r.left, y: r.top, width: r.width, height: r.height },
             dpr: window.devicePixelRatio };
  });
  const mark = await markBox(page);
  const x = Math.round(box.x * dpr);
  const y = Math.round(box.y * dpr);
  const width = Math.round((box.x + box.width) * dpr) - x;
  const height = Math.round((box.y + box.height) * dpr) - y;
  const stagePart = new PNG({ width: Math.max(0, width), height: Math.max(0, height) });
  let outside = 0;
  let marked = 0;
  const sameSize = expected && expected.width === width && expected.height === height;
  for (let row = 0; row < screen.height; ++row) {
    for (let column = 0; column < screen.width; ++column) {
      const i = (row * screen.width + column) * 4;
      const stageAt = ((row - y) * width + column - x) * 4;
      const onStage = column >= x && column < x + width && row >= y && row < y + height;
      if (inBox(mark, column, row)) {
        // What the stage shows there without the mark: the picture expected, or the paper.
        const under = onStage && sameSize ? expected.data.subarray(stageAt, stageAt + 3)
                                          : Buffer.from([255, 255, 255]);
        if (onStage) {
          (sameSize ? expected.data : screen.data).copy(stagePart.data, stageAt,
                                                        sameSize ? stageAt : i,
                                                        (sameSize ? stageAt : i) + 4);
        }
        marked += Number(Buffer.compare(under, screen.data.subarray(i, i + 3)) !== 0);
      } else if (onStage) {
        screen.data.copy(stagePart.data, stageAt, i, i + 4);
      } else if (screen.data[i] !== 255 || screen.data[i + 1] !== 255 || screen.data[i + 2] !== 255) {
        ++outside;
      }
    }
  }
  return { stage: stagePart, outside: outside, marked: marked, mark: mark };
}

// --- the checks -----------------------------------------------------------------------------------

const failures = [];
let checks = 0;
function check(what, ok, detail = '') {
  ++checks;
  if (!ok) {
    failures.push(`${what}${detail ? ': ' + detail : ''}`);
    console.log(`FAIL ${what} ${detail}`);
  } else {
    console.log(`ok   ${what}`);
  }
}

// Waits until the canvas shows the picture, then checks it and the screenshot, pixel by pixel.
async function expectPicture(page, what, expected) {
  let last = null;
  try {
    await waitFor(what, boundMs, async () => {
      last = await canvasPicture(page);
      return differing(last, expected) === 0;
    });
  } catch (error) {
    // reported below with the count
  }
  check(`${what}: canvas`, differing(last, expected) === 0,
        `${differing(last, expected)} pixels differ`);
  const screen = await screenPicture(page, expected);
  check(`${what}: on screen${screen.mark ? ', but for the focus mark' : ''}`,
        differing(screen.stage, expected) === 0 && screen.outside === 0,
        `${differing(screen.stage, expected)} pixels differ, ${screen.outside} beside the stage`);
  return screen;
}

// The renderer's scale the page chose.
async function stageScale(page) {
  return page.evaluate(() => Number(document.getElementById('game').dataset.scale));
}

async function clickStage(page, point) {
  const box = await canvasBox(page);
  await page.mouse.click(box.x + point.x, box.y + point.y);
}

// Watches what a check needs to see: the animation frames asked for, the audio contexts and
// the sounds started.
function instrument() {
  window.__seen = { frames: 0, contexts: [], sounds: 0, opened: [] };
  const open = window.open;
  window.open = function (...args) {
    const opened = open.apply(window, args);
    window.__seen.opened.push(opened);
    return opened;
  };
  const request = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    ++window.__seen.frames;
    return request.call(window, callback);
  };
  if (window.AudioContext) {
    const Base = window.AudioContext;
    window.AudioContext = class extends Base {
      constructor(...args) {
        super(...args);
        window.__seen.contexts.push(this);
      }
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      ++window.__seen.sounds;
      return start.apply(this, args);
    };
  }
}

const consoleErrors = [];

async function openPage(context, url, scale, before = null) {
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') {
      consoleErrors.push(`${url}: ${m.text()}`);
    }
  });
  page.on('pageerror', (e) => consoleErrors.push(`${url}: ${e.message}`));
  // The stage's corner, (170, 120), falls on whole device pixels at every scale tested.
  await page.setViewport({ width: 800, height: 610, deviceScaleFactor: scale });
  await page.evaluateOnNewDocument(instrument);
  if (before) {
    await page.evaluateOnNewDocument(before);
  }
  await page.goto(url);
  await waitForFirstPicture(page);
  return page;
}

async function waitForFirstPicture(page) {
  await waitFor('the first picture', boundMs, () =>
    page.evaluate(() => performance.getEntriesByName('mirtok-first-picture').length > 0));
}

async function reload(page) {
  await page.reload();
  await waitForFirstPicture(page);
}

async function idle(page) {
  return page.evaluate(() => Module._mirtok_next_frame_due() < 0);
}

// A person's game at one density, every picture against mirtok-shot's.
async function playAtScale(browser, origin, scale) {
  const seed = 5;
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=${seed}`, scale);
  const s = `scale ${scale}`;
  check(`${s}: the title`, (await page.title()) === 'MIRTOK Calculator');
  const box = await canvasBox(page);
  check(`${s}: the stage is 460 x 370 CSS pixels`, box.width === 460 && box.height === 370,
        `${box.width} x ${box.height}`);
  await expectPicture(page, `${s}: the first deal`, shot(seed, scale, []));

  const steps = [];
  const play = async (what, action, more) => {
    await action();
    steps.push(...more);
    await expectPicture(page, `${s}: ${what}`, shot(seed, scale, steps));
  };
  await play('a press and the answer', () => clickStage(page, keyCentre(1, 2)),
             ['--press', '1,2', '--frames', '30']);
  await waitFor('idle after the answer', boundMs, () => idle(page));
  const framesAtRest = await page.evaluate(() => window.__seen.frames);
  await play('the help', () => clickStage(page, buttons.help), ['--button', 'help']);
  await play('Escape closes the help', () => page.keyboard.press('Escape'), ['--key', '27']);
  await play('Enter does nothing with the help closed', () => page.keyboard.press('Enter'), []);
  await play('the help again', () => clickStage(page, buttons.help), ['--button', 'help']);
  await play('Enter closes the help', () => page.keyboard.press('Enter'), ['--key', '13']);
  await play('Tab reaches nothing', () => page.keyboard.press('Tab'), []);
  check(`${s}: no animation frame while idle`,
        (await page.evaluate(() => window.__seen.frames)) === framesAtRest);
  await play('a right click does nothing', async () => {
    const b = await canvasBox(page);
    await page.mouse.click(b.x + buttons['new-game'].x, b.y + buttons['new-game'].y,
                           { button: 'right' });
  }, []);
  await play('the sound toggle', () => clickStage(page, soundToggle), ['--sound']);
  await play('a second press', () => clickStage(page, keyCentre(2, 1)),
             ['--press', '2,1', '--frames', '30']);
  await play('a new game', () => clickStage(page, buttons['new-game']), ['--button', 'new-game']);
  await play('the computer begins', () => clickStage(page, buttons['comp-begins']),
             ['--button', 'comp-begins', '--frames', '40']);
  await context.close();
}

// --- every screen ---------------------------------------------------------------------------------

// Chromium's emulated density lays the page out in CSS pixels (to 1/64), so that at most
// densities a box falls between device pixels whatever the page does; a screen's real density
// lays it out in device pixels. So each density is a Chromium of its own, started at that
// density as on such a screen; the phone's and the tablet's size, touch and viewport are
// emulated over it.
const screens = [
  ['a phone upright', { width: 390, height: 844, deviceScaleFactor: 3 }, true],
  ['a phone on its side', { width: 844, height: 390, deviceScaleFactor: 3 }, true],
  ['a tablet', { width: 820, height: 1180, deviceScaleFactor: 2 }, true],
  ['a large tablet', { width: 1024, height: 1366, deviceScaleFactor: 2 }, true],
  ['a small window', { width: 420, height: 300, deviceScaleFactor: 1 }, false],
  ...[1, 1.25, 1.5, 1.75, 2, 2.625, 3].map((d) =>
    [`a window at density ${d}`, { width: 808, height: 616, deviceScaleFactor: d }, false]),
];

// REAL: the browser's screen has the viewport's density already.
async function openScreen(context, url, viewport, touch, real = false) {
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') {
      consoleErrors.push(`${url}: ${m.text()}`);
    }
  });
  page.on('pageerror', (e) => consoleErrors.push(`${url}: ${e.message}`));
  // The browser's own warnings, as "Ignored attempt to cancel a touchstart event", come
  // through its log, not the console.
  const log = await page.createCDPSession();
  log.on('Log.entryAdded', ({ entry }) => {
    if (entry.source === 'intervention' || entry.text.includes('Ignored attempt')) {
      consoleErrors.push(`${url}: ${entry.text}`);
    }
  });
  await log.send('Log.enable');
  await page.setViewport({ ...viewport, hasTouch: touch, isMobile: touch,
                           deviceScaleFactor: real ? 0 : viewport.deviceScaleFactor });
  await page.goto(url);
  await waitForFirstPicture(page);
  return page;
}

// A Chromium whose screen has the density, one for each.
const screenBrowsers = new Map();
async function screenBrowser(density) {
  if (!screenBrowsers.has(density)) {
    const profile = fs.mkdtempSync(path.join(options.work, 'profile-'));
    screenBrowsers.set(density, await launchChromium(
      findChromium(options.chromium), profile, { protocolTimeout: 30000, defaultViewport: null },
      [`--force-device-scale-factor=${density}`]));
  }
  return screenBrowsers.get(density);
}

async function closeScreenBrowsers() {
  for (const browser of screenBrowsers.values()) {
    await browser.close();
  }
  screenBrowsers.clear();
}

// The stage lies whole inside the viewport, nothing scrolls, and it is as large as it may be.
async function checkFit(page, what, touch) {
  const fit = await page.evaluate(() => {
    const root = document.documentElement;
    const r = document.getElementById('game').getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
             height: r.height, viewWidth: root.clientWidth, viewHeight: root.clientHeight,
             scrollWidth: root.scrollWidth, scrollHeight: root.scrollHeight,
             coarse: window.matchMedia('(pointer: coarse)').matches,
             scale: Number(document.getElementById('game').dataset.scale),
             dpr: window.devicePixelRatio };
  });
  const inside = fit.left >= 0 && fit.top >= 0 && fit.right <= fit.viewWidth &&
                 fit.bottom <= fit.viewHeight;
  check(`${what}: the stage lies inside the viewport`, inside, JSON.stringify(fit));
  check(`${what}: nothing scrolls`, fit.scrollWidth <= fit.viewWidth &&
        fit.scrollHeight <= fit.viewHeight, `${fit.scrollWidth} x ${fit.scrollHeight}`);
  check(`${what}: the screen's pointer is told`, fit.coarse === touch);
  // Fills the viewport but for a small margin, or is at its natural size (a mouse's screen),
  // or at the desktop's largest scale.
  const fills = fit.width >= fit.viewWidth - 20 || fit.height >= fit.viewHeight - 20;
  const natural = Math.abs(fit.width - 460) < 1 && Math.abs(fit.height - 370) < 1;
  const largest = fit.scale === 4;
  check(`${what}: the stage is as large as it may be`,
        largest || (touch ? fills : natural || (fills && fit.width < 460)), JSON.stringify(fit));
  return fit.scale;
}

// On each screen: the first deal and a press at the scale that fits, to the pixel.
async function everyScreen(browser, origin) {
  for (const [what, viewport, touch] of screens) {
    const seed = 12;
    const context = await (await screenBrowser(viewport.deviceScaleFactor)).createBrowserContext();
    const page = await openScreen(context, `${origin}/?seed=${seed}`, viewport, touch, true);
    check(`${what}: the density`, await page.evaluate(() => window.devicePixelRatio) ===
          viewport.deviceScaleFactor);
    const scale = await checkFit(page, what, touch);
    await expectPicture(page, `${what} (scale ${scale}): the first deal`, shot(seed, scale, []));
    const box = await canvasBox(page);
    const key = keyCentre(1, 1);
    const at = { x: box.x + key.x * box.width / stage.width,
                 y: box.y + key.y * box.height / stage.height };
    await (touch ? page.touchscreen.tap(at.x, at.y) : page.mouse.click(at.x, at.y));
    await expectPicture(page, `${what}: a press and the answer`,
                        shot(seed, scale, ['--press', '1,1', '--frames', '30']));
    await context.close();
  }
  await closeScreenBrowsers();
}

async function pressAt(page, row, column, touch) {
  const box = await canvasBox(page);
  const key = keyCentre(row, column);
  const at = { x: box.x + key.x * box.width / stage.width,
               y: box.y + key.y * box.height / stage.height };
  await (touch ? page.touchscreen.tap(at.x, at.y) : page.mouse.click(at.x, at.y));
}

// Waits for the page's scale to leave BEFORE, and for the canvas to be drawn at it.
async function newScale(page, what, before) {
  const scale = await waitFor(`${what}: a new scale`, boundMs, async () => {
    const s = await stageScale(page);
    const width = await page.evaluate(() => document.getElementById('game').width);
    return s !== before && width === Math.round(stage.width * s) && s;
  }).catch(() => stageScale(page));
  check(`${what}: the picture follows`, scale !== before, `scale ${scale}`);
  return scale;
}

// Turning a phone keeps the game; the picture follows at the new scale.
async function phoneTurned(browser, origin) {
  const seed = 13;
  const steps = ['--press', '0,2', '--frames', '30'];
  const upright = { width: 390, height: 844, deviceScaleFactor: 3 };
  const context = await (await screenBrowser(3)).createBrowserContext();
  const page = await openScreen(context, `${origin}/?seed=${seed}`, upright, true, true);
  await pressAt(page, 0, 2, true);
  await waitFor('idle after the answer', boundMs, () => idle(page));
  let before = await stageScale(page);
  for (const viewport of [{ width: 844, height: 390 }, { width: 390, height: 844 }]) {
    const what = `a phone turned to ${viewport.width} x ${viewport.height}`;
    await page.setViewport({ ...viewport, deviceScaleFactor: 0, hasTouch: true, isMobile: true });
    before = await newScale(page, what, before);
    await checkFit(page, what, true);
    await expectPicture(page, `${what} (scale ${before})`, shot(seed, before, steps));
  }
  await context.close();
  await closeScreenBrowsers();
}

// A window moved to a screen of another density keeps the game, and its picture follows though
// the viewport's size stays and no resize comes. The densities are emulated here: only powers
// of two put the emulated stage on whole device pixels; an emulated density change tells a
// page's media query once only, and only at a frame, which the browser draws here as a screen
// does when a window comes onto it; later changes show at the next picture.
async function densityChanges(browser, origin) {
  const seed = 13;
  const steps = ['--press', '0,2', '--frames', '30'];
  const at = (d) => ({ width: 808, height: 616, deviceScaleFactor: d });
  const context = await browser.createBrowserContext();
  const page = await openScreen(context, `${origin}/?seed=${seed}`, at(1), false);
  await pressAt(page, 0, 2, false);
  await waitFor('idle after the answer', boundMs, () => idle(page));

  await page.setViewport(at(2));
  await page.screenshot();
  const two = await newScale(page, 'density 2, no input', 1);
  await expectPicture(page, `density 2, no input (scale ${two})`, shot(seed, two, steps));

  await page.setViewport(at(4));
  await pressAt(page, 2, 2, false);
  steps.push('--press', '2,2', '--frames', '30');
  await expectPicture(page, 'density 4, the next press (scale 4)', shot(seed, 4, steps));

  await context.close();
}

// A zoomed phone can report a density of 10 or more: the scale stays at the desktop's 4.
// (Chromium shows an emulated density of 8 resampled, so the canvas alone is compared here.)
// A screen of 8 device pixels a point is a big one for Chromium's software compositor: the
// window is just large enough, and the browser one of its own, so that a browser strained by
// it leaves the rest of the test alone.
async function densityBounded(origin) {
  const seed = 13;
  const profile = fs.mkdtempSync(path.join(options.work, 'profile-'));
  const browser = await launchChromium(findChromium(options.chromium), profile, { protocolTimeout: 30000 });
  try {
    await densityBoundedIn(browser, origin, seed);
  } finally {
    await browser.close();
  }
}

async function densityBoundedIn(browser, origin, seed) {
  const context = await browser.createBrowserContext();
  const page = await openScreen(context, `${origin}/?seed=${seed}`,
                                { width: 480, height: 390, deviceScaleFactor: 8 }, false);
  const expected = shot(seed, 4, []);
  let last = null;
  await waitFor('density 8: the picture', boundMs, async () => {
    last = await canvasPicture(page);
    return differing(last, expected) === 0;
  }).catch(() => {});
  check('density 8: the scale stays at 4', (await stageScale(page)) === 4);
  check('density 8: the canvas at scale 4', differing(last, expected) === 0,
        `${differing(last, expected)} pixels differ`);
  const box = await canvasBox(page);
  check('density 8: the canvas covers its device pixels one to one',
        box.width * 8 === expected.width && box.height * 8 === expected.height,
        `${box.width} x ${box.height}`);
  await context.close();
}

// --- loading, and a game that cannot start -----------------------------------------------------------

async function statusShown(page) {
  return page.evaluate(() => {
    const status = document.getElementById('status');
    const retry = document.getElementById('retry');
    return { shown: !status.hidden && status.getBoundingClientRect().height > 0,
             text: document.getElementById('status-text').textContent,
             retry: !retry.hidden && retry.getBoundingClientRect().width > 0,
             stage: !document.getElementById('game').hidden };
  });
}

// A page whose requests for files ending in SUFFIX go to HOLD(request) until page.allow().
async function interceptedPage(context, suffix, hold) {
  const page = await context.newPage();
  await page.setViewport({ width: 808, height: 616, deviceScaleFactor: 1 });
  await page.setRequestInterception(true);
  let allowed = false;
  page.allow = () => { allowed = true; };
  page.on('request', (request) => {
    const file = new URL(request.url()).pathname;
    if (file.endsWith(suffix) && !allowed) {
      hold(request);
    } else {
      request.continue();
    }
  });
  return page;
}

// From the first paint a loading line stands where the stage will be; the first deal replaces it.
async function loadingLine(browser, origin) {
  const context = await browser.createBrowserContext();
  let held = null;
  const page = await interceptedPage(context, '.wasm', (request) => { held = request; });
  await page.goto(`${origin}/?seed=2`, { waitUntil: 'domcontentloaded' });
  await waitFor('the wasm asked for', boundMs, () => held);
  const loading = await statusShown(page);
  check('while the game loads, "Loading…" shows', loading.shown && loading.text === 'Loading…' &&
        !loading.retry, JSON.stringify(loading));
  const screen = await screenPicture(page);
  check('the loading line is on the screen', screen.outside > 0);
  held.continue();
  await waitForFirstPicture(page);
  const after = await statusShown(page);
  check('the first deal replaces the loading line', !after.shown && after.stage, JSON.stringify(after));
  await expectPicture(page, 'the first deal after a slow load', shot(2, 1, []));
  await context.close();
}

// Before the script has run, the stage's box already has the stage's proportions and the
// place and size the script gives it: nothing moves when the game arrives. In a browser of its
// own, as the screens' are.
async function firstBox(origin) {
  const profile = fs.mkdtempSync(path.join(options.work, 'profile-'));
  const browser = await launchChromium(findChromium(options.chromium), profile, { protocolTimeout: 30000 });
  try {
    await firstBoxIn(browser, origin);
  } finally {
    await browser.close();
  }
}

async function firstBoxIn(browser, origin) {
  const forms = [
    ['a desktop window', { width: 808, height: 616 }, false],
    ['a small window', { width: 420, height: 300 }, false],
    ['a phone', { width: 412, height: 823 }, true],
    ['a tablet turned', { width: 1180, height: 820 }, true],
    ['a dense tablet turned', { width: 1180, height: 820, deviceScaleFactor: 2 }, true],
  ];
  for (const [what, size, touch] of forms) {
    const context = await browser.createBrowserContext();
    let held = null;
    const page = await interceptedPage(context, '.js', (request) => { held = request; });
    await page.setViewport({ deviceScaleFactor: 1, ...size, hasTouch: touch, isMobile: touch });
    await page.evaluateOnNewDocument(() => {
      window.__shifted = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          window.__shifted += entry.value;
        }
      }).observe({ type: 'layout-shift', buffered: true });
    });
    const box = () => page.evaluate(() => {
      const r = document.getElementById('stage').getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
    await page.goto(`${origin}/?seed=2`, { waitUntil: 'domcontentloaded' });
    await waitFor('the script asked for', boundMs, () => held);
    const before = await box();
    page.allow();  // the worker's script, later, goes through
    held.continue();
    await waitForFirstPicture(page);
    const after = await box();
    const near = (a, b) => Math.abs(a - b) <= 1;
    check(`${what}: before the script, the stage's box has its proportions`,
          Math.abs(before.width / before.height - 460 / 370) < 0.01, JSON.stringify(before));
    check(`${what}: ... and the place and size the script gives it`,
          near(before.x, after.x) && near(before.y, after.y) && near(before.width, after.width) &&
          near(before.height, after.height), `${JSON.stringify(before)} then ${JSON.stringify(after)}`);
    const shifted = await page.evaluate(() => window.__shifted);
    console.log(`figure: ${what}: layout shift ${shifted.toFixed(4)} to the first deal`);
    await context.close();
  }
}

// What the page says when the game cannot start, and whether a Retry (where it helps) plays.
async function cannotStart(browser, origin) {
  const cases = [
    ['the wasm is not found', '.wasm', (r) => r.respond({ status: 404 }), null, 'could not load',
      true],
    ['the wasm is cut short', '.wasm',
      (r) => r.respond({ status: 200, contentType: 'application/wasm', body: Buffer.from([0, 97, 115]) }),
      null, 'could not load', true],
    ['the script fails to load', '.js', (r) => r.abort('connectionfailed'), null, 'could not load',
      true],
    ['no WebAssembly', '.none', null, () => { delete window.WebAssembly; }, 'newer browser', false],
    ['no wasm exceptions', '.none', null,
      () => { WebAssembly.validate = () => false; }, 'newer browser', false],
  ];
  for (const [what, suffix, hold, before, says, retry] of cases) {
    const context = await browser.createBrowserContext();
    const page = await interceptedPage(context, suffix, hold);
    if (before) {
      await page.evaluateOnNewDocument(before);
    }
    await page.goto(`${origin}/?seed=2`);
    const status = await waitFor(`${what}: the sentence`, boundMs, async () => {
      const st = await statusShown(page);
      return st.text !== 'Loading…' && st;
    }).catch(() => statusShown(page));
    check(`${what}: the page says what to do`, status.shown && status.text.includes(says) &&
          !status.stage, JSON.stringify(status));
    check(`${what}: ${retry ? 'a' : 'no'} Retry`, status.retry === retry);
    if (retry) {
      page.allow();
      // Retry reloads the page: asked before the new one is there, the old one's answer is
      // lost with it.
      await Promise.all([page.waitForNavigation(), page.click('#retry')]);
      await waitForFirstPicture(page);
      await expectPicture(page, `${what}: Retry plays`, shot(2, 1, []));
    }
    await context.close();
  }
  // index.html itself from the disk: the wasm beside it cannot be fetched there.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(`file://${path.join(options.page, 'index.html')}`);
  const status = await waitFor('index.html from disk: the sentence', boundMs, async () => {
    const st = await statusShown(page);
    return st.text !== 'Loading…' && st;
  }).catch(() => statusShown(page));
  check('index.html from disk: the page says to open the single file or serve it',
        status.shown && status.text.includes('mirtok-calculator.html') &&
        status.text.includes('HTTP') && !status.retry, JSON.stringify(status));
  await context.close();
}

// The level lives on only through Exit; the sound toggle at once.
async function settingsLiveOn(browser, origin) {
  const seed = 9;
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=${seed}`, 1);
  await clickStage(page, buttons.level);
  await clickStage(page, buttons.level);
  await clickStage(page, buttons.exit);
  const thanks = await waitFor('the farewell', boundMs, () =>
    page.evaluate(() => !document.getElementById('thanks').hidden &&
                        document.getElementById('game').hidden &&
                        document.getElementById('thanks').textContent));
  check('Exit ends the game with "Thanks for playing"', thanks.includes('Thanks for playing'));
  // The keyboard's focus comes back to Play again, ringed in the game's purple.
  const ring = await waitFor('Play again focused from the keyboard', boundMs, async () => {
    await page.keyboard.press('Tab');
    return page.evaluate(() => {
      const again = document.getElementById('again');
      return document.activeElement === again && again.matches(':focus-visible') &&
             getComputedStyle(again).outlineColor;
    });
  }).catch(() => '');
  check("Play again's focus ring is the game's purple", ring === 'rgb(153, 0, 204)', ring);
  await page.click('#again');
  await expectPicture(page, 'Play again starts with the stored level', shot(seed, 1, ['--button', 'level', '--button', 'level']));
  check('Play again by the mouse leaves the focus on the page', !(await focusedId(page)).startsWith('reader-'),
        await focusedId(page));
  await reload(page);
  const twoLevels = shot(seed, 1, ['--button', 'level', '--button', 'level']);
  await expectPicture(page, 'the level survives a reload after Exit', twoLevels);
  await clickStage(page, buttons.level);
  await reload(page);
  await expectPicture(page, 'a level not left by Exit is not stored', twoLevels);
  await clickStage(page, soundToggle);
  await reload(page);
  await expectPicture(page, 'the sound toggle survives a reload',
                      shot(seed, 1, ['--button', 'level', '--button', 'level', '--sound']));
  await context.close();
}

// Storage refused outright, or full: the game plays with the defaults and says nothing.
async function storageRefused(browser, origin) {
  const seed = 11;
  const cases = [
    ['blocked', () => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('The operation is insecure.', 'SecurityError'); },
      });
    }],
    ['full', () => {
      Storage.prototype.setItem = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }],
  ];
  for (const [what, refuse] of cases) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, `${origin}/?seed=${seed}`, 1, refuse);
    await clickStage(page, soundToggle);
    await clickStage(page, keyCentre(2, 0));
    await expectPicture(page, `storage ${what}: the game plays`,
                        shot(seed, 1, ['--sound', '--press', '2,0', '--frames', '30']));
    await reload(page);
    await expectPicture(page, `storage ${what}: the defaults after a reload`, shot(seed, 1, []));
    await context.close();
  }
}

async function soundsStart(browser, origin) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=3`, 1);
  const before = await page.evaluate(() =>
    window.__seen.contexts.filter((c) => c.state === 'running').length);
  check('no audio runs before the first click', before === 0);
  await clickStage(page, soundToggle);
  const running = await waitFor('a running audio context', boundMs, () =>
    page.evaluate(() => window.__seen.contexts.some((c) => c.state === 'running')))
    .catch(() => false);
  check('an audio context runs after the first click', running);
  await clickStage(page, keyCentre(0, 0));
  const sounds = await waitFor('the press sound', boundMs, () =>
    page.evaluate(() => window.__seen.sounds >= 1)).catch(() => false);
  check("the press's sound starts", sounds);
  const answer = await waitFor("the computer's sound", boundMs, () =>
    page.evaluate(() => window.__seen.sounds >= 2)).catch(() => false);
  check("the computer's answer sounds too", answer);
  await context.close();
}

async function moreGames(browser, origin) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=3`, 1);
  const opened = [];
  const listener = (target) => {
    if (target.type() === 'page' && target.browserContext() === context) {
      opened.push(target);
    }
  };
  browser.on('targetcreated', listener);
  await clickStage(page, buttons['more-games']);
  await waitFor('a new tab', boundMs, () => opened.length > 0).catch(() => {});
  // Give a second tab, if one were coming, the time the first took.
  await waitFor('no second tab', 300, () => opened.length > 1).catch(() => {});
  browser.off('targetcreated', listener);
  check('More Games opens one tab', opened.length === 1, `${opened.length} tabs`);
  const url = opened.length ? opened[0].url() : '';
  check('the tab shows the games page', url.endsWith('?from_calculator'), url);
  // A tab opened without an opener gives its opener no handle on it.
  check('the tab has no hold on the game',
        await page.evaluate(() => window.__seen.opened.length === 1 && window.__seen.opened[0] === null));
  await context.close();
}

// A failing script shows in the console, and the game goes on.
async function scriptErrorGoesOn(browser, origin) {
  const seed = 6;
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=${seed}`, 1, () => {
    window.open = () => { throw new Error('no tab today'); };
  });
  const errorsBefore = consoleErrors.length;
  await clickStage(page, buttons['more-games']);
  await waitFor('the error in the console', boundMs, () => consoleErrors.length > errorsBefore)
    .catch(() => {});
  const logged = consoleErrors.splice(errorsBefore);
  check('a script error shows in the console', logged.some((e) => e.includes('no tab today')),
        logged.join(' | '));
  await clickStage(page, keyCentre(2, 1));
  await expectPicture(page, 'the game goes on after the error',
                      shot(seed, 1, ['--button', 'more-games', '--press', '2,1', '--frames', '30']));
  await context.close();
}

// A finger on a touch screen is the left button.
async function touchPlays(browser, origin) {
  const seed = 8;
  const context = await (await screenBrowser(2)).createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 800, height: 610, deviceScaleFactor: 0, hasTouch: true,
                           isMobile: true });
  await page.goto(`${origin}/?seed=${seed}`);
  await waitForFirstPicture(page);
  // A touch screen shows the stage as large as fits.
  const box = await canvasBox(page);
  const key = keyCentre(0, 1);
  await page.touchscreen.tap(box.x + key.x * box.width / stage.width,
                             box.y + key.y * box.height / stage.height);
  await expectPicture(page, 'a tap presses a key',
                      shot(seed, await stageScale(page), ['--press', '0,1', '--frames', '30']));
  await context.close();
  await closeScreenBrowsers();
}

// The accessible layer as Chromium gives it to a screen reader: what is not ignored in the
// accessibility tree, with each node's role, name and disabled state.
async function accessibleNodes(page) {
  const cdp = await page.createCDPSession();
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    return nodes.filter((n) => !n.ignored).map((n) => {
      const property = (name) => (n.properties || []).find((p) => p.name === name)?.value.value;
      return { role: n.role?.value, name: n.name?.value ?? '', disabled: property('disabled') === true,
               live: property('live'), description: n.description?.value ?? '',
               pressed: property('pressed'), modal: property('modal') };
    });
  } finally {
    await cdp.detach();
  }
}

const namedButtons = (nodes) => nodes.filter((n) => n.role === 'button').map((n) => n.name);
const keyButtons = (nodes) => nodes.filter((n) => n.role === 'button' && /^[1-9]$/.test(n.name));
const texts = (nodes) => nodes.filter((n) => n.role === 'StaticText').map((n) => n.name);

async function news(page) {
  return page.evaluate(() => [...document.querySelectorAll('#reader-news p')].map((p) => p.textContent));
}

async function focusedId(page) {
  return page.evaluate(() => document.activeElement && document.activeElement.id);
}

// A screen reader's player: the stage read from the accessibility tree, the keys and buttons
// pressed from the keyboard and by the click a screen reader sends, what happened told in a
// polite live region; Tab goes through the layer and out of it, and the layer draws nothing.
async function accessibleLayer(browser, origin) {
  const seed = 5;
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=${seed}`, 1);
  let nodes = await accessibleNodes(page);
  check('layer: the canvas leaves the telling to the layer', !nodes.some((n) => n.role === 'Canvas'));
  const keys = keyButtons(nodes);
  check('layer: nine keys, 1 to 9, each may be pressed',
        keys.length === 9 && keys.map((k) => k.name).sort().join('') === '123456789' &&
        keys.every((k) => !k.disabled), JSON.stringify(keys));
  const buttonNames = namedButtons(nodes);
  for (const name of ['New Game', 'Comp. begins', 'Level', 'Help', 'More Games', 'Exit', 'Sound off']) {
    check(`layer: the button "${name}"`, buttonNames.includes(name), buttonNames.join(', '));
  }
  const indicator = texts(nodes).map((t) => /^Indicator: (3[0-5])$/.exec(t)).find(Boolean);
  check('layer: the indicator', Boolean(indicator), texts(nodes).join(' | '));
  for (const text of ['Your turn: any key.', 'Level: 3', 'Score: Hum. 0, Comp. 0']) {
    check(`layer: "${text}"`, texts(nodes).includes(text), texts(nodes).join(' | '));
  }
  check('layer: a polite live region', nodes.some((n) => n.role === 'status' && n.live === 'polite'));
  const places = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const [layer, game, key] = [box('reader'), box('game'), box('reader-bt12')];
    return { layer: [layer.left, layer.top, layer.width, layer.height],
             game: [game.left, game.top, game.width, game.height],
             key: [key.left + key.width / 2 - game.left, key.top + key.height / 2 - game.top] };
  });
  check('layer: it lies on the canvas', places.layer.join() === places.game.join(),
        JSON.stringify(places));
  check('layer: a key lies where it is drawn', places.key.join() === [195, 205].join(),
        JSON.stringify(places.key));

  // Tab walks the keypad (one stop) and the seven buttons, then leaves the game; Shift+Tab
  // comes back.
  const walked = [];
  for (let i = 0; i < 9; ++i) {
    await page.keyboard.press('Tab');
    walked.push(await focusedId(page));
  }
  const stops = ['bt00', 'new-game', 'comp-begins', 'level-button', 'help', 'more-games', 'exit',
                 'sound'];
  check('layer: Tab goes through every stop in order',
        walked.slice(0, 8).join() === stops.map((id) => 'reader-' + id).join(), walked.join());
  console.log(`figure: Tabs from the page's start to each control: ${stops.map((id, i) =>
    `${id} ${i + 1}`).join(', ')} (any key 1)`);
  check('layer: Tab then leaves the game', !walked[8] || !walked[8].startsWith('reader-'), walked[8]);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  check('layer: Shift+Tab comes back', (await focusedId(page)) === 'reader-sound');
  const marked = await expectPicture(page, 'layer: Tab does nothing to the stage', shot(seed, 1, []));
  check('layer: the focus is marked on the screen', marked.marked > 0, JSON.stringify(marked.mark));
  nodes = await accessibleNodes(page);
  const sound = nodes.find((n) => n.role === 'button' && n.name === 'Sound off');
  check('layer: the sound toggle says it is not pressed', sound && sound.pressed === 'false',
        JSON.stringify(sound));
  const grid = nodes.filter((n) => n.role === 'grid');
  check('layer: the keys are one grid of three rows of three cells',
        grid.length === 1 && grid[0].name === 'Keys' &&
        nodes.filter((n) => n.role === 'row').length === 3 &&
        nodes.filter((n) => n.role === 'gridcell').length === 9, JSON.stringify(grid));

  // Enter on a key presses it, as a click there would.
  const value = Number(keys[5].name);  // row 1, column 2, in reading order
  const ind = Number(indicator[1]);
  await page.focus('#reader-bt12');
  await page.keyboard.press('Enter');
  const pressed = await waitFor('the press told', boundMs, async () => {
    const said = await news(page);
    return said.length && said[0].startsWith('You pressed') && said;
  }).catch(() => []);
  check('layer: the press is told', pressed.join() === `You pressed ${value}. ${ind - value} left.`,
        pressed.join(' / '));
  const steps = ['--press', '1,2', '--frames', '30'];
  await expectPicture(page, 'layer: Enter on a key is its press', shot(seed, 1, steps));
  const answer = await waitFor("the computer's press told", boundMs, async () => {
    const said = await news(page);
    return said.length && said[0].startsWith('The computer') && said[0];
  }).catch(() => '');
  const told = /^The computer pressed (\d)\. (\d+) left\. Your turn: (\d), (\d) or (\d)\.$/.exec(answer);
  check("layer: the computer's press and the keys that may follow are told", Boolean(told), answer);
  nodes = await accessibleNodes(page);
  const open = keyButtons(nodes).filter((k) => !k.disabled).map((k) => k.name);
  check('layer: just those keys may be pressed', told && open.join() === told.slice(3).join(),
        `${open.join()} against ${answer}`);

  // A key that may not be pressed is pressed all the same, and the game ignores it.
  const locked = await page.evaluate(() =>
    document.querySelector('#reader button[aria-disabled="true"]').id);
  await page.focus(`#${locked}`);
  await page.keyboard.press('Enter');
  await expectPicture(page, 'layer: a key off the line does nothing', shot(seed, 1, steps));

  // The help by Space; its OK takes the focus, and Enter closes it once.
  await page.focus('#reader-help');
  await page.keyboard.press('Space');
  steps.push('--button', 'help');
  await expectPicture(page, 'layer: Space on Help opens it', shot(seed, 1, steps));
  nodes = await accessibleNodes(page);
  check('layer: the help is read and the stage under it is not',
        texts(nodes).some((t) => t.startsWith('The Calculator has 9 keys arranged in 3 columns and 3 rows.')) &&
        namedButtons(nodes).join() === 'OK', namedButtons(nodes).join());
  const dialog = nodes.find((n) => n.role === 'dialog');
  const heading = await page.$eval('#reader-help-heading', (p) => p.textContent);
  check('layer: the help is a modal dialog named by its heading, described by the rules',
        dialog && dialog.name === heading && dialog.modal === true &&
        dialog.description.startsWith('The Calculator has 9 keys') &&
        dialog.description.endsWith('loses.'), JSON.stringify(dialog));
  check('layer: the focus goes to OK',
        await waitFor('OK focused', boundMs, async () => (await focusedId(page)) === 'reader-help-ok')
          .catch(() => false));
  await page.keyboard.press('Enter');
  steps.push('--key', '13');
  await expectPicture(page, 'layer: Enter on OK closes the help once', shot(seed, 1, steps));
  check('layer: the focus goes back to Help',
        await waitFor('Help focused', boundMs, async () => (await focusedId(page)) === 'reader-help')
          .catch(() => false));

  // The click a screen reader sends to the element it activates.
  await page.$eval('#reader-sound', (b) => b.click());
  steps.push('--sound');
  await expectPicture(page, "layer: a screen reader's click on the sound toggle", shot(seed, 1, steps));
  check('layer: the sound is told', (await news(page)).join() === 'Sound on');
  check('layer: the toggle reads "Sound on", pressed',
        (await accessibleNodes(page)).some((n) => n.name === 'Sound on' && n.pressed === 'true'));

  // To the end, by the first key that may be pressed; the end is told in the game's words.
  let said = [];
  for (let turn = 0; turn < 20 && !said.includes('Game over!'); ++turn) {
    const before = (await news(page)).join('\n');
    const pressed = await page.evaluate(() => {
      const key = document.querySelector('#reader button[id^="reader-bt"][aria-disabled="false"]:not([hidden])');
      return key && (key.click(), true);
    });
    if (!pressed) {
      break;
    }
    said = await waitFor('the turn told', boundMs, async () => {
      const now = await news(page);
      return (await idle(page)) && now.join('\n') !== before && now;
    }).catch(() => []);
  }
  nodes = await accessibleNodes(page);
  const result = said.find((t) => t === 'Sorry, you lost' || t === 'Congratulations, you won!');
  check('layer: the end is told with the banners', said.at(-1) === 'Game over!' &&
        (Boolean(result) || (said.includes('Game over!') && texts(nodes).includes('Sorry, you lost'))),
        said.join(' / '));
  check('layer: the banners are read', texts(nodes).includes('Game over!') &&
        (texts(nodes).includes('Sorry, you lost') || texts(nodes).includes('Congratulations, you won!')),
        texts(nodes).join(' | '));
  check('layer: no key may be pressed once it is over', keyButtons(nodes).every((k) => k.disabled));
  await context.close();
}

// The keyboard's focus as a sighted player sees it: a mark around the focused key or button,
// moving with the focus, at every density a screen may have; the mouse or a finger draws none.
async function keyboardFocus(origin) {
  const seed = 5;
  const where = async (page) => page.evaluate(() => {
    const mark = document.getElementById('focus-mark');
    const focused = document.activeElement;
    if (mark.hidden || !focused) {
      return null;
    }
    const m = mark.getBoundingClientRect();
    const f = focused.getBoundingClientRect();
    return { id: focused.id, around: m.left < f.left && m.top < f.top && m.right > f.right &&
                                     m.bottom > f.bottom && m.width < f.width + 20 };
  });
  const markedAround = async (page, what, id, expected) => {
    const at = await waitFor(`the mark at ${id}`, boundMs, async () => {
      const w = await where(page);
      return w && w.id === `reader-${id}` && w;
    }).catch(() => null);
    check(`${what}: the mark is around ${id}`, at && at.around, JSON.stringify(at));
    const screen = await expectPicture(page, `${what}: the stage`, expected);
    check(`${what}: the mark shows`, screen.marked > 0, `${screen.marked} pixels`);
    return screen;
  };
  for (const density of [1, 1.25, 2.625]) {
    const context = await (await screenBrowser(density)).createBrowserContext();
    const viewport = { width: 800, height: 610, deviceScaleFactor: density };
    const page = await openScreen(context, `${origin}/?seed=${seed}`, viewport, false, true);
    const scale = await stageScale(page);
    const d = `focus at ${density}x`;
    const dealt = shot(seed, scale, []);
    await page.keyboard.press('Tab');
    await markedAround(page, `${d}, Tab`, 'bt00', dealt);
    fs.writeFileSync(path.join(options.work, `focus-key-${density}.png`), await page.screenshot());
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await markedAround(page, `${d}, Right and Down`, 'bt11', dealt);
    await page.keyboard.press('Tab');
    await markedAround(page, `${d}, Tab again`, 'new-game', dealt);
    fs.writeFileSync(path.join(options.work, `focus-button-${density}.png`), await page.screenshot());
    // The mouse on an empty place of the stage: the mark goes, the stage is as drawn.
    await clickStage(page, { x: 250, y: 200 });
    check(`${d}: the mouse ends the mark`, (await where(page)) === null);
    await expectPicture(page, `${d}, the mouse: the stage as drawn`, dealt);
    await pressAt(page, 1, 1, false);
    check(`${d}: a key pressed by the mouse is not marked`, (await where(page)) === null);
    await expectPicture(page, `${d}, the mouse: a press and the answer`,
                        shot(seed, scale, ['--press', '1,1', '--frames', '30']));
    await context.close();
  }
  await closeScreenBrowsers();

  // At the page's own density: the keypad's stop follows the game, the help takes and gives
  // back the focus by the keyboard and by the mouse, Play again gives it to the keypad.
  const context = await (await screenBrowser(1)).createBrowserContext();
  const viewport = { width: 800, height: 610, deviceScaleFactor: 1 };
  const page = await openScreen(context, `${origin}/?seed=${seed}`, viewport, false, true);
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');  // no wrapping: the row ends at its third key
  check('focus: the arrows stop at the keypad\'s edge', (await focusedId(page)) === 'reader-bt12');
  await page.keyboard.press('Home');
  check('focus: Home goes to the row\'s first key', (await focusedId(page)) === 'reader-bt10');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  check('focus: Ctrl+End goes to the last key', (await focusedId(page)) === 'reader-bt22');
  await page.keyboard.press('Enter');
  let steps = ['--press', '2,2', '--frames', '30'];
  await expectPicture(page, 'focus: Enter presses the key', shot(seed, 1, steps));
  await waitFor('the answer told', boundMs, async () =>
    (await news(page)).join().startsWith('The computer pressed')).catch(() => {});
  // A key off the line says so and does nothing; the keypad's stop goes to one that plays.
  const locked = await page.evaluate(() =>
    document.querySelector('#reader-keys button[aria-disabled="true"]').id);
  await page.focus(`#${locked}`);
  await page.keyboard.press('Space');
  await expectPicture(page, 'focus: Space on a key off the line does nothing', shot(seed, 1, steps));
  await page.keyboard.press('Tab');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const stop = await page.evaluate(() => [document.activeElement.id,
                                         document.activeElement.getAttribute('aria-disabled')]);
  check('focus: one Tab into the keypad reaches a key that may be pressed',
        stop[0].startsWith('reader-bt') && stop[1] === 'false', stop.join());
  check('focus: the keypad is one tab stop',
        (await page.$$eval('#reader-keys button[tabindex="0"]', (b) => b.length)) === 1);

  // The help from the keyboard: the focus goes to OK and back to Help, marked all the way.
  await page.focus('#reader-help');
  await page.keyboard.press('Enter');
  steps.push('--button', 'help');
  await markedAround(page, 'focus: Enter on Help', 'help-ok', shot(seed, 1, steps));
  fs.writeFileSync(path.join(options.work, 'focus-help-ok.png'), await page.screenshot());
  await page.keyboard.press('Escape');
  steps.push('--key', '27');
  await markedAround(page, 'focus: Escape closes the help', 'help', shot(seed, 1, steps));
  // From the mouse: the focus moves all the same, and nothing is drawn.
  await clickStage(page, buttons.help);
  steps.push('--button', 'help');
  check('focus: the help opened by the mouse takes the focus',
        await waitFor('OK focused', boundMs, async () => (await focusedId(page)) === 'reader-help-ok')
          .catch(() => false));
  check('focus: ... unmarked', (await where(page)) === null);
  await expectPicture(page, 'focus: the help opened by the mouse', shot(seed, 1, steps));
  await clickStage(page, { x: 415, y: 337 });
  steps.push('--click', '415,337');
  // Closed, it gives the focus back where it was: to the page, so that Enter does nothing.
  check('focus: closed by the mouse, the help gives the focus back to the page',
        await waitFor('nothing focused', boundMs, async () =>
          !(await focusedId(page)).startsWith('reader-')).catch(() => false),
        await focusedId(page));
  check('focus: ... unmarked', (await where(page)) === null);
  await page.keyboard.press('Enter');
  await expectPicture(page, 'focus: the help closed by the mouse', shot(seed, 1, steps));

  // Exit and Play again from the keyboard: the keypad has the focus, the new deal is told.
  await page.focus('#reader-exit');
  await page.keyboard.press('Enter');
  check('focus: the farewell\'s Play again has the focus',
        await waitFor('Play again focused', boundMs, async () => (await focusedId(page)) === 'again')
          .catch(() => false));
  await page.keyboard.press('Enter');
  const again = await waitFor('the new deal told', boundMs, async () => {
    const said = await news(page);
    return (await focusedId(page)).startsWith('reader-bt') && said.length && said;
  }).catch(() => []);
  const ind = await page.evaluate(() => document.getElementById('reader-indicator').textContent);
  check('focus: Play again gives the keypad the focus and tells the new deal',
        again.join() === `New game. ${ind.replace('Indicator: ', '')} left. Your turn: any key.`,
        `${again.join(' / ')} (${ind}, focus on ${await focusedId(page)})`);
  await context.close();
  await closeScreenBrowsers();
}

// A press, then another tab to the front: the page hidden runs its frames on a timer, so the
// computer answers all the same, and the answer is there when the page shows again.
async function hiddenTab(browser, origin) {
  const seed = 7;
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=${seed}`, 1);
  await clickStage(page, keyCentre(0, 1));
  const other = await context.newPage();
  await other.bringToFront();
  const hidden = await waitFor('the page hidden', 10000, () =>
    page.evaluate(() => document.visibilityState === 'hidden')).catch(() => false);
  check('a hidden tab: the page knows it is hidden', hidden);
  const answered = await waitFor('the answer while hidden', 10000, () =>
    page.evaluate(() => Module._mirtok_next_frame_due() < 0)).catch(() => false);
  check('a hidden tab: the computer answers while it is hidden', answered);
  await page.bringToFront();
  await expectPicture(page, 'a hidden tab: the answer is there when it shows again',
                      shot(seed, 1, ['--press', '0,1', '--frames', '30']));
  await context.close();
}

// The tab's icon is the desktop's, drawn by the same code.
async function favicon(browser, origin) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `${origin}/?seed=1`, 1);
  const href = await waitFor('the icon', boundMs, () => page.evaluate(() => {
    const h = document.querySelector('link[rel="icon"]').href;
    return h.startsWith('data:image/png') && h;
  })).catch(() => '');
  const icon = href ? PNG.sync.read(Buffer.from(href.slice(href.indexOf(',') + 1), 'base64')) : null;
  const desktop = PNG.sync.read(fs.readFileSync(options.icon));
  check("the tab's icon is the desktop's 32 x 32 icon", icon && differing(icon, desktop) === 0,
        icon ? `${differing(icon, desktop)} pixels differ` : 'no icon');
  await context.close();
}

// From file://, the single-file page plays too.
async function singleFile(browser) {
  const file = path.join(options.page, 'mirtok-calculator.html');
  const context = await browser.createBrowserContext();
  const page = await openPage(context, `file://${file}?seed=4`, 1);
  await expectPicture(page, 'the single-file page from file://', shot(4, 1, []));
  await context.close();
}


async function main() {
  options.page = path.resolve(options.page);
  const server = await servePage(options.page);
  const origin = originOf(server);
  const profile = fs.mkdtempSync(path.join(options.work, 'profile-'));
  const browser = await launchChromium(findChromium(options.chromium), profile, { protocolTimeout: 30000 });
  const started = Date.now();
  try {
    const groups = {
      scales: async () => {
        for (const scale of [1, 1.5, 2]) {
          await playAtScale(browser, origin, scale);
        }
      },
      screens: () => everyScreen(browser, origin),
      turned: () => phoneTurned(browser, origin),
      density: () => densityChanges(browser, origin),
      bounded: () => densityBounded(origin),
      loading: () => loadingLine(browser, origin),
      'first-box': () => firstBox(origin),
      failing: () => cannotStart(browser, origin),
      settings: () => settingsLiveOn(browser, origin),
      storage: () => storageRefused(browser, origin),
      sounds: () => soundsStart(browser, origin),
      'more-games': () => moreGames(browser, origin),
      errors: () => scriptErrorGoesOn(browser, origin),
      touch: () => touchPlays(browser, origin),
      layer: () => accessibleLayer(browser, origin),
      focus: () => keyboardFocus(origin),
      hidden: () => hiddenTab(browser, origin),
      icon: () => (options.icon ? favicon(browser, origin) : null),
      'single-file': () => singleFile(browser),
    };
    const only = options.only ? options.only.split(',') : Object.keys(groups);
    for (const name of only) {
      await groups[name]();
    }
  } finally {
    await browser.close();
    server.close();
  }
  check('the console shows no error', consoleErrors.length === 0, consoleErrors.join(' | '));
  console.log(`${checks - failures.length} of ${checks} checks passed in ${Date.now() - started} ms`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
