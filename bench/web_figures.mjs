// The page's figures in headless Chromium, as JSON on standard output: load to the first deal
// drawn (median of RUNS fresh loads), the same and its bytes over a slow link, the renderer processes' CPU and the animation frames
// asked for over IDLE seconds of rest, a forced redraw in wasm, click to canvas change (the
// first click of a fresh page, and later ones), and a phone's taps: at DPR 3 with the CPU
// throttled 1, 4 and 6 times, the page work of the first tap and of a later one, and how many
// of each answer's due frames were shown (ANSWER_PICTURES: what the game's own clock shows,
// for comparison).
//
//   node web_figures.mjs PAGE_DIR CHROMIUM PROFILE_DIR [RUNS [IDLE_SECONDS [ANSWER_PICTURES
//                        [SLOW_LINK]]]]       SLOW_LINK: "round trip ms,bits per second"

import { launchChromium, originOf, servePage } from './page_host.mjs';

const [pageDir, chromium, profile, runsText = '5', idleText = '10', answersText = '0,0',
       slowLinkText = '150,1600000'] = process.argv.slice(2);
const [rttMs, bitsPerSecond] = slowLinkText.split(',').map(Number);
const slowLink = { rttMs, bitsPerSecond };
const answerPictures = answersText.split(',').map(Number);
const runs = Number(runsText);
const idleSeconds = Number(idleText);

const server = await servePage(pageDir);
const url = `${originOf(server)}/?seed=1`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const browser = await launchChromium(chromium, profile);

// The rest of the wasm in (the served page fetches it after the first picture): from then on
// the page plays at once. Milliseconds from navigation start.
async function playable(page, timeout = 10000) {
  await page.waitForFunction(() => performance.getEntriesByName('mirtok-playable').length > 0,
                             { timeout });
  return page.evaluate(() => performance.getEntriesByName('mirtok-playable')[0].startTime);
}

async function firstPicture(page, timeout = 10000) {
  await page.waitForFunction(() => performance.getEntriesByName('mirtok-first-picture').length > 0,
                             { timeout, polling: 5 });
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
}

// Pictures drawn (a draw that returned one, however many rectangles it put), and the game's
// frames that ran with no picture of their own because the page ran late and caught up.
// Hooked once the page rests after its first picture; emscripten's stub for an export puts
// the export itself in its place at the first call, which would drop a hook made before.
function watchGame() {
  window.__pictures = 0;
  window.__skipped = 0;
  const draw = Module._mirtok_draw;
  Module._mirtok_draw = (force) => {
    const picture = draw(force);
    window.__pictures += picture ? 1 : 0;
    return picture;
  };
  Module._mirtok_run_due_frames();  // idle, it runs nothing; its first call swaps the stub out
  const run = Module._mirtok_run_due_frames;
  Module._mirtok_run_due_frames = () => {
    const due = Module._mirtok_next_frame_due();
    run();
    const next = Module._mirtok_next_frame_due();
    if (due >= 0 && next >= 0) {
      window.__skipped += Math.max(0, Math.round((next - due) / (1000 / 15)) - 1);
    }
  };
}

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

// What a tap costs the page's main thread, in ms, from a trace: from the task that dispatched
// the touch to the commit of the frame after the release. `script`: the page's own work in
// that spell (the touch handlers, animation frames and timers that run the game and draw it);
// `thread`: every task of the thread, the browser's garbage collection and its commit of the
// canvas to the compositor included.
function tapWork(trace) {
  const events = JSON.parse(new TextDecoder().decode(trace)).traceEvents;
  const touch = events.find((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'touchstart');
  const release = events.find((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'touchend');
  if (!touch || !release) {
    throw new Error('the trace holds no tap');
  }
  const onMain = (e) => e.pid === touch.pid && e.tid === touch.tid && e.ph === 'X';
  const commit = events.filter((e) => onMain(e) && e.name === 'Commit' && e.ts > release.ts)
    .sort((a, b) => a.ts - b.ts)[0];
  if (!commit) {
    throw new Error('no frame after the release in the trace');
  }
  const tasks = events.filter((e) => onMain(e) && e.name === 'RunTask');
  const first = tasks.find((t) => t.ts <= touch.ts && touch.ts <= t.ts + t.dur);
  const start = first ? first.ts : touch.ts;
  const end = commit.ts + (commit.dur || 0);
  const within = (names) => events.filter((e) => onMain(e) && names.includes(e.name) &&
                                                 e.ts >= start && e.ts < end)
    .reduce((sum, e) => sum + Math.min(e.dur, end - e.ts), 0) / 1000;
  return { scriptMs: within(['EventDispatch', 'FireAnimationFrame', 'TimerFire']),
           threadMs: within(['RunTask']) };
}

// A fresh page on a slow link (Chromium's network emulation: SLOW_LINK's round trip and
// bandwidth): navigation start to the first deal drawn, and the bytes that came over the wire
// for it (compressed as served), request by request.
async function slowLoad() {
  const context = await browser.createBrowserContext();
  let cdp = null;
  try {
    const page = await context.newPage();
    cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: slowLink.rttMs, downloadThroughput: slowLink.bitsPerSecond / 8,
      uploadThroughput: slowLink.bitsPerSecond / 8 });
    const requests = new Map();
    cdp.on('Network.responseReceived', (e) => {
      const coding = Object.entries(e.response.headers)
        .find(([name]) => name.toLowerCase() === 'content-encoding');
      requests.set(e.requestId, { url: e.response.url, encoding: coding ? coding[1] : 'identity' });
    });
    cdp.on('Network.loadingFinished', (e) => {
      const r = requests.get(e.requestId);
      if (r) {
        r.bytes = e.encodedDataLength;
      }
    });
    await page.goto(url);
    const ms = await firstPicture(page, 60000);
    const done = [...requests.values()].filter((r) => r.bytes !== undefined);
    const playableMs = await playable(page, 60000);
    return { ms, playableMs, bytes: done.reduce((s, r) => s + r.bytes, 0),
             requests: done.map((r) => `${r.url.replace(/^.*\//, '')} ${r.bytes} ${r.encoding}`) };
  } finally {
    // The session goes before its page: closing the context under it can leave the browser's
    // connection asking after a session it no longer knows.
    await cdp?.detach().catch(() => {});
    await context.close();
  }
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
    await page.goto(url);
    await firstPicture(page);
    await playable(page);
    await page.evaluate(watchGame);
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
      await page.evaluate(() => { window.__pictures = 0; window.__skipped = 0; });
      await page.tracing.start({ categories: ['toplevel', 'devtools.timeline',
                                              'disabled-by-default-devtools.timeline'] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      const tapPictures = await page.evaluate(() => window.__pictures);
      await page.evaluate(nextFrame);  // the release's picture is on the screen
      await page.evaluate(nextFrame);
      const work = tapWork(await page.tracing.stop());
      await page.waitForFunction(() => Module._mirtok_next_frame_due() < 0,
                                 { timeout: 60000, polling: 100 });
      const shown = (await page.evaluate(() => window.__pictures)) - tapPictures;
      const skipped = await page.evaluate(() => window.__skipped);
      // Due: each picture shown, and each frame that ran late with none of its own.
      taps.push({ ...work, shown, due: shown + skipped,
                  clockShows: answerPictures[i] ?? answerPictures[0] });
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

  const slow = [];
  for (let i = 0; i < runs; ++i) {
    slow.push(await slowLoad());
  }
  figures.slowLoadMs = median(slow.map((l) => l.ms));
  figures.slowLoadsMs = slow.map((l) => l.ms);
  figures.firstPictureBytes = median(slow.map((l) => l.bytes));
  figures.slowPlayableMs = median(slow.map((l) => l.playableMs));
  figures.firstPictureRequests = slow[0].requests;

  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watchFrames);
  await page.goto(url);
  await firstPicture(page);
  await playable(page);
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
    await playable(fresh);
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
      scriptMs: median(runsAt.map((r) => r[t].scriptMs)),
      threadMs: median(runsAt.map((r) => r[t].threadMs)),
      shown: median(runsAt.map((r) => r[t].shown)),
      due: median(runsAt.map((r) => r[t].due)),
      allShown: runsAt.every((r) => r[t].shown === r[t].due),
      clockShows: runsAt[0][t].clockShows,
    }));
  }
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(figures));
