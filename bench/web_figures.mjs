// The page's figures in headless Chromium, as JSON on standard output: load to the first deal
// drawn (median of RUNS fresh loads), the renderer processes' CPU and the animation frames
// asked for over IDLE seconds of rest, a forced redraw in wasm, and click to canvas change.
//
//   node web_figures.mjs PAGE_DIR CHROMIUM PROFILE_DIR [RUNS [IDLE_SECONDS]]

import { launchChromium, originOf, servePage } from './page_host.mjs';

const [pageDir, chromium, profile, runsText = '5', idleText = '10'] = process.argv.slice(2);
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

  // Click to canvas change: the sound toggle's label changes on the release.
  const box = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  const clicks = [];
  for (let i = 0; i < runs; ++i) {
    await page.evaluate(() => {
      window.__puts = [];
      window.__release = null;
      window.addEventListener('mouseup', (e) => { window.__release = e.timeStamp; },
                              { capture: true, once: true });
    });
    await page.mouse.click(box.x + 419, box.y + 356);
    await page.waitForFunction(() => window.__puts.length > 0, { timeout: 2000, polling: 5 });
    clicks.push(await page.evaluate(() => window.__puts[0] - window.__release));
  }
  figures.clickMs = median(clicks);
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(figures));
