// The README's picture of the page: the page served on 127.0.0.1, a press played in headless
// Chromium, and the whole viewport once the computer's ring has faded.
//
//   node screenshot.mjs PAGE_DIR CHROMIUM PROFILE_DIR OUT.png

import fs from 'node:fs';

import { launchChromium, originOf, servePage } from './page_host.mjs';

const [pageDir, chromium, profile, out] = process.argv.slice(2);
const server = await servePage(pageDir);
const browser = await launchChromium(chromium, profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 450, deviceScaleFactor: 1 });
  await page.goto(`${originOf(server)}/?seed=3`);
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
