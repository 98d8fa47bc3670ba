// The README's picture of the page: the page served on 127.0.0.1, a press played in headless
// Chromium, and the whole viewport once the computer's ring has faded.
//
//   node screenshot.mjs PAGE_DIR CHROMIUM PROFILE_DIR OUT.png

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const [pageDir, chromium, profile, out] = process.argv.slice(2);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://x').pathname;
  const file = path.join(pageDir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
              '--disable-background-networking', '--disable-component-update', '--disable-sync',
              `--user-data-dir=${profile}`, '--force-color-profile=srgb', '--hide-scrollbars',
              '--remote-debugging-pipe'];
if (process.getuid() === 0) {
  args.push('--no-sandbox');
}
const browser = await puppeteer.launch({ executablePath: chromium, ignoreDefaultArgs: true, args,
                                         pipe: true });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 450, deviceScaleFactor: 1 });
  await page.goto(`http://127.0.0.1:${server.address().port}/?seed=3`);
  await page.waitForFunction(() => performance.getEntriesByName('mirtok-first-picture').length > 0,
                             { timeout: 10000 });
  const box = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  await page.mouse.click(box.x + 125, box.y + 135);  // the middle key of the top row
  await page.waitForFunction(() => Module._mirtok_next_frame_due() < 0, { timeout: 10000 });
  fs.writeFileSync(out, await page.screenshot());
} finally {
  await browser.close();
  server.close();
}
