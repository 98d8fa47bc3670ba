// The split page under node (web/page_in_node.mjs): the wasm's first part draws the first
// picture alone for deals and screens its split never saw, the rest comes in after it, a
// press made before that is played then, and a page whose rest cannot load says so.
//
//   node split_page_test.mjs BUILD_DIR      (BUILD_DIR: index.js, index.wasm, index.deferred.wasm)
import fs from 'node:fs';
import path from 'node:path';
import { NodePage } from '../../web/page_in_node.mjs';

const build = process.argv[2];
if (!build) {
  console.error('usage: split_page_test.mjs BUILD_DIR');
  process.exit(2);
}
const script = path.join(build, 'index.js');
const wasm = fs.readFileSync(path.join(build, 'index.wasm'));
const rest = fs.readFileSync(path.join(build, 'index.deferred.wasm'));
const files = { 'index.deferred.wasm': rest };

let failures = 0;
function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  failures += ok ? 0 : 1;
}

const keysOf = (page) => page.description.items.filter((i) => /^bt\d\d$/.test(i.id));
const news = (page) => page.description.news.join(' ');

// Deals from 5000 on (the split learns from 1 to 86), on the screens of the page's tests.
const screens = [
  { width: 390, height: 844, dpr: 3, touch: true }, { width: 844, height: 390, dpr: 3, touch: true },
  { width: 1024, height: 1366, dpr: 2, touch: true }, { width: 420, height: 300 },
  { width: 808, height: 616, dpr: 1.25 }, { width: 808, height: 616, dpr: 2.625 },
  { width: 1920, height: 1080 }, { width: 808, height: 616, dpr: 4 },
];
let alone = 0;
const deals = 48;
for (let i = 0; i < deals; ++i) {
  const page = new NodePage({ script, wasm, slow: true, seed: String(5000 + i),
                             ...screens[i % screens.length] });
  try {
    await page.start();
    page.advance(2000);
    if (page.placeholders === 0 && page.errors.length === 0 && keysOf(page).length === 9) {
      ++alone;
    } else {
      console.log(`  deal ${5000 + i} on ${JSON.stringify(screens[i % screens.length])}: ` +
                  `${page.placeholders} calls into the rest; ${page.errors.join('; ')}`);
    }
  } catch (error) {
    console.log(`  deal ${5000 + i}: ${error.message}`);
  }
}
check(`the first part alone draws the first picture of ${deals} unseen deals`, alone === deals,
      `${alone} of ${deals}`);

// A press before the rest is in waits for it, and is played then; the computer answers.
{
  const page = new NodePage({ script, wasm, files, slow: true, seed: '5100' });
  await page.start();
  const key = keysOf(page).find((k) => k.on);
  const before = news(page);
  page.click(key.id);
  page.advance(100);
  check('a press before the rest is in is held', news(page) === before, news(page));
  page.release();
  await page.settle();
  page.advance(6000);
  check('the rest comes in without a call into it before', page.placeholders === 0,
        `${page.placeholders} calls`);
  check('the held press is played, and the computer answers',
        /^You pressed \d.*The computer pressed \d/.test(news(page)) ||
        /The computer pressed \d/.test(news(page)), news(page));
  const next = keysOf(page).find((k) => k.on);
  page.click(next.id);
  page.advance(6000);
  check('later presses play at once', news(page) !== before && page.errors.length === 0,
        page.errors.join('; '));
}

// A call into the rest before it arrived (a path the first picture never took) fetches it
// there and then; the page goes on.
{
  const page = new NodePage({ script, wasm, files, slow: true, seed: '5101' });
  await page.start();
  let replayedInside = false;
  page.window.mirtokRest.whenIn(() => {
    replayedInside = inside;
  });
  let inside = true;
  page.window.Module._mirtok_stop();  // the game's end: code the first picture never runs
  inside = false;
  await page.settle();
  check('a call into the rest before it arrived loads it at once',
        page.placeholders > 0 && page.window.mirtokRest.isIn() && page.errors.length === 0,
        `${page.placeholders} calls; ${page.errors.join('; ')}`);
  check('what waits for the rest runs after that call, not inside it', !replayedInside);
}

// Without the rest (the connection lost after the first part), the page says it could not load.
{
  const page = new NodePage({ script, wasm, seed: '5102' });
  await page.start();
  await page.settle();
  check('a rest that cannot load shows the failure line', page.errors.includes('cannot start'),
        page.errors.join('; '));
}

console.log(failures ? `${failures} failed` : 'all passed');
process.exit(failures ? 1 : 0);
