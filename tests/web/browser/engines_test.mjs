// The page in the other engines a player may have: Firefox, driven by puppeteer-core over
// WebDriver BiDi, and WebKitGTK (the engine of every iPhone browser), driven through
// WebKitWebDriver. The pictures at two densities, a game, the help, storage and Exit, each
// picture a screenshot of the whole viewport whose canvas equals mirtok-shot's.
//
//   node engines_test.mjs --engine firefox|webkit --page DIR --shot MIRTOK_SHOT --work DIR
//
// Firefox is $FIREFOX or firefox-esr on PATH; WebKit is WebKitWebDriver on PATH with Debian's
// MiniBrowser, on the $DISPLAY the caller gives, at the GDK_SCALE this script sets.

import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import puppeteer from 'puppeteer-core';

import { originOf, servePage } from './page_host.mjs';
import { crop, decodePng, differing, differingAround, shotPicture } from './pictures.mjs';
import { startDriver } from './webdriver.mjs';
import { waitFor } from './wait.mjs';

const { values: options } = parseArgs({
  options: {
    engine: { type: 'string' },
    page: { type: 'string' },
    shot: { type: 'string' },
    work: { type: 'string' },
  },
});
if (!['firefox', 'webkit'].includes(options.engine) || !options.page || !options.shot ||
    !options.work) {
  console.error('usage: engines_test.mjs --engine firefox|webkit --page DIR --shot MIRTOK_SHOT --work DIR');
  process.exit(2);
}

const keyCentre = (row, column) => ({ x: 55 + 70 * column, y: 135 + 70 * row });
const buttons = { level: { x: 340, y: 135.5 }, help: { x: 340, y: 184.5 }, exit: { x: 340, y: 281.5 } };
const viewport = { width: 800, height: 610 };
// Bounds for a loaded machine, never how long things are expected to take.
const startMs = 30000;
const pictureMs = 15000;

function which(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) {
      return candidate;
    }
  }
  return null;
}

// --- one tab, the same to the test in either engine ------------------------------------------

// Firefox: a browser of its own for each density, since the density is a preference read at
// start.
async function openFirefox(density, profile) {
  const executablePath = process.env.FIREFOX || which('firefox-esr') || which('firefox');
  if (!executablePath) {
    throw new Error('no firefox-esr on PATH: set FIREFOX');
  }
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath,
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: { 'layout.css.devPixelsPerPx': String(density) },
    protocolTimeout: 60000,
  });
  const page = await browser.newPage();
  await page.setViewport(viewport);
  return {
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    screenshot: async () => decodePng(await page.screenshot()),
    click: (x, y) => page.mouse.click(x, y),
    key: (name) => page.keyboard.press(name),
    close: () => browser.close(),
  };
}

// WebKitGTK: MiniBrowser under the caller's X display, at GDK_SCALE = the density.
async function openWebKit(density) {
  const driverPath = which('WebKitWebDriver');
  if (!driverPath) {
    throw new Error('no WebKitWebDriver on PATH: install webkit2gtk-driver');
  }
  const driver = await startDriver(driverPath, { ...process.env, GDK_SCALE: String(density) },
                                   startMs);
  let session;
  try {
    session = await driver.session({
      'webkitgtk:browserOptions': {
        binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
        args: ['--automation'],
      },
    });
  } catch (error) {
    await driver.close();
    throw error;
  }
  const keys = { Escape: '\uE00C', Enter: '\uE007', Tab: '\uE004' };
  const tab = {
    goto: (url) => session.goto(url),
    reload: () => session.reload(),
    evaluate: (fn, ...args) => session.evaluate(fn.toString(), ...args),
    screenshot: async () => decodePng(await session.screenshot()),
    click: (x, y) => session.click(x, y),
    key: (name) => session.key(keys[name]),
    close: async () => {
      await session.close();
      await driver.close();
    },
  };
  // The window's outer size is the toolkit's: grow it until the viewport has the size asked.
  await session.setWindowSize(viewport.width, viewport.height);
  const inner = await tab.evaluate(() => [innerWidth, innerHeight]);
  await session.setWindowSize(2 * viewport.width - inner[0], 2 * viewport.height - inner[1]);
  return tab;
}

// --- the checks -------------------------------------------------------------------------------

const failures = [];
let checks = 0;
function check(what, ok, detail = '') {
  ++checks;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${!ok && detail ? ' ' + detail : ''}`);
  if (!ok) {
    failures.push(what);
  }
}

async function canvasInScreenshot(tab) {
  const [picture, box] = await Promise.all([
    tab.screenshot(),
    tab.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height, ratio: devicePixelRatio };
    }),
  ]);
  const r = box.ratio;
  return crop(picture, {
    x: Math.round(box.x * r), y: Math.round(box.y * r),
    width: Math.round(box.width * r), height: Math.round(box.height * r),
  });
}

// Where the keyboard's focus mark shows (a key such as Escape brought it), the pixels under
// it are left out; all others must be mirtok-shot's.
async function expectPicture(tab, what, expected) {
  let last = null;
  let mark = null;
  const wrong = () => {
    if (!last) {
      return 1;
    }
    return mark ? differingAround(last, expected, mark).outside : differing(last, expected);
  };
  await waitFor(what, pictureMs, async () => {
    mark = await markOnCanvas(tab);
    last = await canvasInScreenshot(tab);
    return wrong() === 0;
  }).catch(() => {});
  check(`${what}${mark ? ', but for the focus mark' : ''}`, wrong() === 0,
        `${wrong()} pixels differ`);
}

// The keyboard's focus mark, in device pixels of the canvas's crop and a pixel more on every
// side; null while it is not shown.
async function markOnCanvas(tab) {
  return tab.evaluate(() => {
    const mark = document.getElementById('focus-mark');
    if (mark.hidden) {
      return null;
    }
    const m = mark.getBoundingClientRect();
    const c = document.getElementById('game').getBoundingClientRect();
    const r = devicePixelRatio;
    const x = Math.floor((m.left - c.left) * r) - 1;
    const y = Math.floor((m.top - c.top) * r) - 1;
    return { x, y, width: Math.ceil((m.right - c.left) * r) + 1 - x,
             height: Math.ceil((m.bottom - c.top) * r) + 1 - y };
  });
}

// Tab marks the focused key on the screen and changes nothing else; the mouse takes the mark
// away, and the stage is mirtok-shot's to the pixel again.
async function focusMarked(tab, s, expected) {
  await tab.key('Tab');
  const mark = await waitFor('the focus mark', pictureMs, () => markOnCanvas(tab)).catch(() => null);
  const focused = await tab.evaluate(() => document.activeElement.id);
  check(`${s}: Tab marks the keypad's first key`, mark && focused === 'reader-bt00',
        `${focused} ${JSON.stringify(mark)}`);
  if (mark) {
    let counts = null;
    await waitFor('the mark drawn', pictureMs, async () => {
      const screen = await canvasInScreenshot(tab);
      counts = screen ? differingAround(screen, expected, mark) : null;
      return counts && counts.inside > 0;
    }).catch(() => {});
    check(`${s}: the mark shows, and nothing else changes`,
          counts && counts.inside > 0 && counts.outside === 0, JSON.stringify(counts));
  }
  await clickStage(tab, { x: 250, y: 200 });  // no control there
  check(`${s}: the mouse takes the mark away`, (await markOnCanvas(tab)) === null);
  await expectPicture(tab, `${s}: the stage as drawn again`, expected);
}

async function firstPicture(tab) {
  await waitFor('the first picture', startMs, () => tab.evaluate(() =>
    performance.getEntriesByName('mirtok-first-picture').length > 0));
}

async function clickStage(tab, point) {
  const box = await tab.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  await tab.click(box.x + point.x, box.y + point.y);
}

async function game(tab, origin, density, name) {
  const seed = 5;
  const shot = (steps) => shotPicture(options.shot, options.work, seed, density, steps);
  const s = `${name} at ${density}x`;
  await tab.goto(`${origin}/?seed=${seed}`);
  await firstPicture(tab);
  check(`${s}: the density is ${density}`,
        (await tab.evaluate(() => devicePixelRatio)) === density);
  await expectPicture(tab, `${s}: the first deal`, shot([]));
  await focusMarked(tab, s, shot([]));
  await clickStage(tab, keyCentre(1, 2));
  const answered = ['--press', '1,2', '--frames', '30'];
  await expectPicture(tab, `${s}: a press and the answer`, shot(answered));
  if (name === 'firefox') {
    await clickStage(tab, buttons.help);
    await expectPicture(tab, `${s}: the help`, shot([...answered, '--button', 'help']));
    await tab.key('Escape');
    await expectPicture(tab, `${s}: Escape closes the help`,
                        shot([...answered, '--button', 'help', '--key', '27']));
  }
}

// The level lives on through Exit, the farewell says so.
async function storage(tab, origin, name) {
  const seed = 9;
  const twoLevels = ['--button', 'level', '--button', 'level'];
  await tab.goto(`${origin}/?seed=${seed}`);
  await firstPicture(tab);
  await clickStage(tab, buttons.level);
  await clickStage(tab, buttons.level);
  await expectPicture(tab, `${name}: the level`, shotPicture(options.shot, options.work, seed, 1, twoLevels));
  await clickStage(tab, buttons.exit);
  const thanks = await waitFor('the farewell', pictureMs, () => tab.evaluate(() =>
    !document.getElementById('thanks').hidden && document.getElementById('thanks').textContent))
    .catch(() => '');
  check(`${name}: Exit ends the game with "Thanks for playing"`, thanks.includes('Thanks for playing'));
  await tab.reload();
  await firstPicture(tab);
  await expectPicture(tab, `${name}: the level survives a reload after Exit`,
                      shotPicture(options.shot, options.work, seed, 1, twoLevels));
}

async function main() {
  options.page = path.resolve(options.page);
  options.work = path.resolve(options.work);
  const server = await servePage(options.page);
  const origin = originOf(server);
  const started = Date.now();
  try {
    for (const density of [1, 2]) {
      const tab = options.engine === 'firefox'
        ? await openFirefox(density, fs.mkdtempSync(path.join(options.work, 'profile-')))
        : await openWebKit(density);
      try {
        await game(tab, origin, density, options.engine);
        if (density === 1) {
          await storage(tab, origin, options.engine);
        }
      } finally {
        await tab.close();
      }
    }
  } finally {
    server.close();
  }
  console.log(`${options.engine}: ${checks - failures.length} of ${checks} checks passed in ${Date.now() - started} ms`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
