// Lighthouse's performance figures of the page, on its emulated phone and on a desktop: the
// score and the metrics behind it, medians of RUNS runs, each in a fresh context. The
// accessibility, best practices and SEO scores are the browser tests' (judges_test.mjs).
//
//   node web_lighthouse.mjs PAGE_DIR CHROMIUM PROFILE_DIR RUNS   (prints JSON; .FORM.text is
//                                                              one line of it)

import lighthouse, { desktopConfig } from 'lighthouse';

import { launchChromium, originOf, servePage } from './page_host.mjs';

const [pageDir, chromium, profile, runsText] = process.argv.slice(2);
const runs = Number(runsText);

const metrics = {
  score: (lhr) => (lhr.categories.performance.score === null ? null
                                                             : 100 * lhr.categories.performance.score),
  fcpMs: (lhr) => lhr.audits['first-contentful-paint'].numericValue,
  lcpMs: (lhr) => lhr.audits['largest-contentful-paint'].numericValue,
  tbtMs: (lhr) => lhr.audits['total-blocking-time'].numericValue,
  cls: (lhr) => lhr.audits['cumulative-layout-shift'].numericValue,
  speedIndexMs: (lhr) => lhr.audits['speed-index'].numericValue,
  longestTaskMs: (lhr) => Math.max(0, ...(lhr.audits['long-tasks']?.details?.items ?? [])
    .map((task) => task.duration)),
};

// The middle of the runs that gave the figure (a canvas is never a largest contentful paint,
// so some runs give no score), and how many did.
function median(values) {
  const given = values.filter((v) => typeof v === 'number' && Number.isFinite(v)).sort((a, b) => a - b);
  return { median: given.length ? given[Math.floor((given.length - 1) / 2)] : null,
           runs: given.length };
}

const server = await servePage(pageDir);
const browser = await launchChromium(chromium, profile, { protocolTimeout: 120000 });
const out = {};
try {
  for (const form of ['mobile', 'desktop']) {
    const seen = Object.fromEntries(Object.keys(metrics).map((key) => [key, []]));
    for (let i = 0; i < runs; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const result = await lighthouse(`${originOf(server)}/?seed=3`,
                                      { logLevel: 'error', onlyCategories: ['performance'] },
                                      form === 'desktop' ? desktopConfig : undefined, page);
      for (const [key, read] of Object.entries(metrics)) {
        try {
          seen[key].push(read(result.lhr));
        } catch (error) {
          seen[key].push(null);
        }
      }
      await context.close();
    }
    const figures = Object.fromEntries(Object.entries(seen).map(([key, values]) => [key, median(values)]));
    const v = (key, digits) => (figures[key].median === null ? 'none' : figures[key].median.toFixed(digits));
    figures.text = `${v('score', 0)} (${figures.score.runs} of ${runs} runs scored); FCP ` +
                   `${v('fcpMs', 0)}, LCP ${v('lcpMs', 0)}, TBT ${v('tbtMs', 0)}, speed index ` +
                   `${v('speedIndexMs', 0)}, longest task ${v('longestTaskMs', 0)} ms; CLS ${v('cls', 3)}`;
    out[form] = figures;
  }
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(out));
