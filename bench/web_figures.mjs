// The page's figures in headless Chromium, as JSON on standard output: load to the first deal
// drawn (median of RUNS fresh loads), the renderer processes' CPU and the animation frames
// asked for over IDLE seconds of rest, a forced redraw in wasm, click to canvas change (the
// first click of a fresh page, and later ones), and a phone's taps: at DPR 3 with the CPU
// throttled 1, 4 and 6 times, the page work of the first tap and of a later one, and how many
// of each answer's pictures were shown (of ANSWER_PICTURES, what the game's own clock shows).
//
//   node web_figures.mjs PAGE_DIR CHROMIUM PROFILE_DIR [RUNS [IDLE_SECONDS [ANSWER_PICTURES]]]

import { launchChromium, originOf, servePage } from './page_host.mjs';

const [pageDir, chromium, profile, runsText = '5', idleText = '10', answersText = '0,0'] =
  process.argv.slice(2);
const answerPictures = answersText.split(',').map(Number);
const runs = Number(runsText);
const idleSeconds = Number(idleText);

const server = await servePage(pageDir);
const url = `${originOf(server)}/?seed=1`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const browser = await launchChromium(chromium, profile);

async function firstPicture(page) {
  await page.waitForFunction(() => performance.getEntriesByName('mirtok-first-picture').length > 0,
                             { timeout: 10000, polling: 5 });
  return page.evaluate(() => performance.getEntriesByName('mirtok-first-picture')[0].startTime);
}

function watchFrames() {
  window.__frames = 0;
  const request = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => {
    ++window.__frames;
    return request.call(window, callback);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.__puts = [];
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    put.apply(this, a);
    window.__puts.push(performance.now());
  };
  // Pictures drawn: one a draw that returned one, however many rectangles it put.
  window.__pictures = 0;
  const watchDraws = () => {
    if (typeof Module === 'undefined' || !Module._mirtok_draw) {
      setTimeout(watchDraws, 1);
      return;
    }
    const draw = Module._mirtok_draw;
    Module._mirtok_draw = (force) => {
      const picture = draw(force);
      window.__pictures += picture ? 1 : 0;
      return picture;
    };
  };
  watchDraws();
}

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

// The renderer's main thread busy, in ms, as the page's own performance metrics count it.
async function taskMs(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return 1000 * metrics.find((m) => m.name === 'TaskDuration').value;
}

// A phone at DPR 3 with the CPU slowed `rate` times: a fresh page, a first tap, a later tap.
async function phoneTaps(rate) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 480, height: 860, deviceScaleFactor: 3, isMobile: true,
                             hasTouch: true });
    await page.evaluateOnNewDocument(watchFrames);
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    await page.goto(url);
    await firstPicture(page);
    await page.waitForFunction(() => Module._mirtok_next_frame_due() < 0, { timeout: 10000 });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const box = await page.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return { x: r.left, y: r.top, scale: r.width / 460 };
    });
    const taps = [];
    // Two presses the first deal of seed 1 allows, in turn.
    for (const [i, [row, column]] of [[0, 0], [1, 0]].entries()) {
      const point = { x: box.x + [55, 125, 195][column] * box.scale,
                      y: box.y + [135, 205, 275][row] * box.scale };
      await page.evaluate(() => { window.__pictures = 0; });
      const before = await taskMs(cdp);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.evaluate(nextFrame);  // the release's picture is on the screen
      const work = (await taskMs(cdp)) - before;
      const tapPictures = await page.evaluate(() => window.__pictures);
      await page.waitForFunction(() => Module._mirtok_next_frame_due() < 0,
                                 { timeout: 60000, polling: 100 });
      const shown = (await page.evaluate(() => window.__pictures)) - tapPictures;
      taps.push({ workMs: work, shown, due: answerPictures[i] ?? answerPictures[0] });
    }
    return taps;
  } finally {
    await context.close();
  }
}

const figures = {};
try {
  // Load: each run a fresh context, so nothing is cached.
  const loads = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(url);
    loads.push(await firstPicture(page));
    await context.close();
  }
  figures.loadMs = median(loads);
  figures.loadsMs = loads;

  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watchFrames);
  await page.goto(url);
  await firstPicture(page);
  await page.waitForFunction(() => Module._mirtok_next_frame_due() < 0, { timeout: 5000 });

  // Idle: the renderer processes' CPU time over the spell, from the browser's own accounts.
  const session = await browser.target().createCDPSession();
  const rendererSeconds = async () => {
    const { processInfo } = await session.send('SystemInfo.getProcessInfo');
    return processInfo.filter((p) => p.type === 'renderer').reduce((s, p) => s + p.cpuTime, 0);
  };
  const frames0 = await page.evaluate(() => window.__frames);
  const cpu0 = await rendererSeconds();
  const t0 = Date.now();
  await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
  const cpu1 = await rendererSeconds();
  figures.idleCpuPercent = (100 * (cpu1 - cpu0)) / ((Date.now() - t0) / 1000);
  figures.idleFrames = (await page.evaluate(() => window.__frames)) - frames0;

  // A forced redraw of the whole stage, as the page draws it (renderer and byte order).
  figures.redrawMs = await page.evaluate(() => {
    const times = [];
    for (let i = 0; i < 50; ++i) {
      const t = performance.now();
      Module._mirtok_draw(1);
      times.push(performance.now() - t);
    }
    times.sort((a, b) => a - b);
    return times[25];
  });

  // Click to canvas change: the sound toggle's label changes on the release. The first click
  // of a fresh page is the one that wakes the audio.
  const clickOnce = async (page, box) => {
    await page.evaluate(() => {
      window.__puts = [];
      window.__release = null;
      window.addEventListener('mouseup', (e) => { window.__release = e.timeStamp; },
                              { capture: true, once: true });
    });
    await page.mouse.click(box.x + 419, box.y + 356);
    await page.waitForFunction(() => window.__puts.length > 0, { timeout: 2000, polling: 5 });
    return page.evaluate(() => window.__puts[0] - window.__release);
  };
  const boxOf = (page) => page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  const firstClicks = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const fresh = await context.newPage();
    await fresh.evaluateOnNewDocument(watchFrames);
    await fresh.goto(url);
    await firstPicture(fresh);
    firstClicks.push(await clickOnce(fresh, await boxOf(fresh)));
    await context.close();
  }
  figures.firstClickMs = median(firstClicks);
  const box = await boxOf(page);
  const clicks = [];
  for (let i = 0; i < runs; ++i) {
    clicks.push(await clickOnce(page, box));
  }
  figures.clickMs = median(clicks);

  // A slow phone's taps: medians of RUNS fresh pages at each throttling.
  figures.phone = {};
  for (const rate of [1, 4, 6]) {
    const runsAt = [];
    for (let i = 0; i < runs; ++i) {
      runsAt.push(await phoneTaps(rate));
    }
    figures.phone[rate] = [0, 1].map((t) => ({
      workMs: median(runsAt.map((r) => r[t].workMs)),
      shown: Math.min(...runsAt.map((r) => r[t].shown)),
      due: runsAt[0][t].due,
    }));
  }
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(figures));
