// The page as tools that nobody here wrote judge it: Lighthouse (accessibility, best practices
// and SEO, each 100 on a phone and on a desktop) and axe-core (WCAG 2.1 A and AA and its best
// practices: no violation in any state a player meets, on a phone and on a desktop). The
// page's speed is bench/web_figures.sh's to measure, not this test's.
//
//   node judges_test.mjs --page DIR --work DIR [--chromium PATH]

import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { parseArgs } from 'node:util';

import lighthouse, { desktopConfig } from 'lighthouse';

import { findChromium, launchChromium, originOf, servePage } from './page_host.mjs';
import { waitFor } from './wait.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    work: { type: 'string' },
    chromium: { type: 'string' },
  },
});
if (!options.page || !options.work) {
  console.error('usage: judges_test.mjs --page DIR --work DIR [--chromium PATH]');
  process.exit(2);
}

const boundMs = 15000;  // a loaded two-core machine's bound, never an expected time
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
                                  'utf8');

const failures = [];
let checks = 0;
function check(what, ok, detail = '') {
  ++checks;
  if (!ok) {
    failures.push(what);
  }
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${!ok && detail ? ': ' + detail : ''}`);
}


// --- Lighthouse -------------------------------------------------------------------------------

const categories = ['accessibility', 'best-practices', 'seo'];

// One run on a fresh page: the scores, and every scored audit that did not pass.
async function lighthouseRun(browser, url, form) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    const result = await lighthouse(url, { logLevel: 'error', output: 'json',
                                           onlyCategories: categories },
                                    form === 'desktop' ? desktopConfig : undefined, page);
    const lhr = result.lhr;
    const scores = {};
    const faults = [];
    for (const id of categories) {
      const category = lhr.categories[id];
      scores[id] = category.score === null ? null : Math.round(category.score * 100);
      for (const ref of category.auditRefs) {
        const audit = lhr.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
          faults.push(`${ref.id}: ${audit.title}`);
        }
      }
    }
    if (lhr.runtimeError) {
      faults.push(`runtime error: ${lhr.runtimeError.message}`);
    }
    fs.writeFileSync(path.join(options.work, `lighthouse-${form}.json`), result.report);
    return { scores, faults };
  } finally {
    await context.close();
  }
}

async function judgedByLighthouse(browser, origin) {
  for (const form of ['mobile', 'desktop']) {
    const { scores, faults } = await lighthouseRun(browser, `${origin}/?seed=3`, form);
    console.log(`figure: Lighthouse 12.2.3, ${form}: accessibility ${scores.accessibility}, ` +
                `best practices ${scores['best-practices']}, SEO ${scores.seo}`);
    for (const id of categories) {
      check(`Lighthouse, ${form}: ${id} 100`, scores[id] === 100, faults.join(' | '));
    }
  }
}

// --- axe-core ---------------------------------------------------------------------------------

const forms = {
  phone: { width: 412, height: 823, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
  desktop: { width: 1350, height: 940, deviceScaleFactor: 1 },
};

async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.addScriptTag({ content: axeSource });
  }
  return page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
      resultTypes: ['violations'],
    });
    return result.violations.map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
}

// The layer's control ID pressed as a screen reader presses it.
async function press(page, id) {
  await page.$eval(`#reader-${id}`, (b) => b.click());
}

async function layerShows(page, id) {
  await waitFor(`#reader-${id}`, boundMs, () => page.evaluate((i) => {
    const element = document.getElementById(`reader-${i}`);
    return Boolean(element && !element.hidden && Module._mirtok_next_frame_due() < 0);
  }, id));
}

async function judgedByAxe(browser, origin) {
  for (const [form, viewport] of Object.entries(forms)) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(viewport);
    await page.goto(`${origin}/?seed=5`);
    await layerShows(page, 'bt00');
    const judge = async (state) => {
      const found = await violations(page);
      check(`axe-core, ${form}, ${state}: no violation`, found.length === 0, found.join(' | '));
    };
    await judge('the deal');
    await press(page, 'bt11');
    await waitFor("the computer's answer", boundMs, () => page.evaluate(() =>
      document.querySelectorAll('#reader-keys button[aria-disabled="false"]').length === 3));
    await judge("the player's turn");
    await page.focus('#reader-bt11');
    await judge('the keyboard on a key');
    await press(page, 'help');
    await layerShows(page, 'help-ok');
    await judge('the help');
    await press(page, 'help-ok');
    await layerShows(page, 'help');
    for (let turn = 0; turn < 20; ++turn) {
      const over = await page.evaluate(() =>
        [...document.querySelectorAll('#reader p')].some((p) => p.textContent === 'Game over!'));
      if (over) {
        break;
      }
      await page.evaluate(() => {
        const key = document.querySelector('#reader-keys button[aria-disabled="false"]:not([hidden])');
        if (key) {
          key.click();
        }
      });
      await waitFor('the turn played', boundMs, () =>
        page.evaluate(() => Module._mirtok_next_frame_due() < 0));
    }
    await judge('the end');
    await press(page, 'exit');
    await waitFor('the farewell', boundMs, () =>
      page.evaluate(() => !document.getElementById('thanks').hidden));
    await judge('the farewell');
    await context.close();
  }
}

async function main() {
  const server = await servePage(path.resolve(options.page));
  const origin = originOf(server);
  const profile = fs.mkdtempSync(path.join(options.work, 'judges-profile-'));
  const browser = await launchChromium(findChromium(options.chromium), profile, { protocolTimeout: 60000 });
  const started = Date.now();
  try {
    await judgedByAxe(browser, origin);
    await judgedByLighthouse(browser, origin);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${checks - failures.length} of ${checks} judged checks passed in ` +
              `${Date.now() - started} ms`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
