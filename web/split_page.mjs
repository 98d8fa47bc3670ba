// Splits the page's wasm in two: what the page runs up to its first picture, and the rest,
// which the page fetches after that picture (page_rest.js).
//
//   node split_page.mjs --build DIR --wasm-split PATH
//
// DIR holds emscripten's link of the page with -sSPLIT_MODULE: index.js, index.wasm.orig (the
// module) and index.wasm (the same, instrumented to record which functions ran). The page
// runs under node (page_in_node.mjs) in each of the players' situations below; wasm-split then
// keeps every function any of them ran in index.wasm and moves the others to
// index.deferred.wasm. Prints both sizes.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { NodePage } from './page_in_node.mjs';

const { values: options } = parseArgs({
  options: { build: { type: 'string' }, 'wasm-split': { type: 'string' } },
});
if (!options.build || !options['wasm-split']) {
  console.error('usage: split_page.mjs --build DIR --wasm-split PATH');
  process.exit(2);
}
const build = path.resolve(options.build);
const wasmSplit = options['wasm-split'];
const script = path.join(build, 'index.js');
const module = path.join(build, 'index.wasm.orig');
const instrumented = fs.readFileSync(path.join(build, 'index.wasm'));

// The first picture as players meet it: a mouse's screens and a phone's, at the densities
// browsers report, and many deals, since what the stage draws depends on the deal; a first
// visit, a returning player's settings and a store the game cannot read; a viewport that
// changes; and a few seconds at rest after it.
const store = (text) => ({ 'mirtok-calculator:mirtok': text });
const settings = (level, sound) => store(`mirtok-store 1\ncalclevel=${level}\nsnd=${sound}\n`);
const screens = [
  {}, { dpr: 2 }, { dpr: 1.25, width: 1366, height: 768 }, { dpr: 1.5, width: 800, height: 600 },
  { dpr: 3, width: 390, height: 844, touch: true }, { dpr: 2.625, width: 412, height: 915, touch: true },
  { dpr: 2, width: 820, height: 1180, touch: true }, { width: 320, height: 240 },
  { dpr: 1.75, width: 3840, height: 2160 }, { width: 420, height: 300 },
  // The largest scale (4) and the smallest that still show the whole stage.
  { dpr: 2, width: 1024, height: 1366, touch: true }, { dpr: 4, width: 808, height: 616 },
  { width: 200, height: 160 }, { dpr: 3, width: 844, height: 390, touch: true },
];
const stores = [{}, { store: settings(8, 0) }, { store: settings(0, 1) },
                { store: store('mirtok-store 1\ncalclevel=') }];
const situations = Array.from({ length: 84 }, (_, i) => ({
  seed: String(i + 1), ...screens[i % screens.length], ...stores[i % stores.length],
}));
situations.push({ seed: '' },
                { seed: '85', dpr: 3, width: 390, height: 844, touch: true, then: [844, 390] },
                { seed: '86', width: 1280, height: 800, then: [400, 300] });

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mirtok-split-'));
try {
  const profiles = [];
  for (const [i, situation] of situations.entries()) {
    const page = new NodePage({ script, wasm: instrumented, slow: true, ...situation });
    await page.start();
    page.advance(1000);
    if (situation.then) {
      page.resize(...situation.then);
    }
    page.advance(2000);
    const file = path.join(work, `${i}.profile`);
    fs.writeFileSync(file, page.profile());
    profiles.push(file);
  }

  const merged = path.join(work, 'merged.profile');
  execFileSync(wasmSplit, ['--merge-profiles', ...profiles, '-o', merged], { stdio: 'inherit' });

  // The features the module uses: wasm-split must be told, and some (reference types) change
  // how it splits. All of them less each one the module still splits without.
  const all = ['sign-ext', 'mutable-globals', 'nontrapping-float-to-int', 'bulk-memory',
               'exception-handling', 'simd', 'reference-types', 'multivalue', 'tail-call',
               'extended-const', 'threads'];
  const splits = (features) => {
    try {
      execFileSync(wasmSplit, ['--mvp-features', ...features.map((f) => `--enable-${f}`),
                               '--split', '--profile', merged, module,
                               '-o1', path.join(work, 'first.wasm'),
                               '-o2', path.join(work, 'rest.wasm')], { stdio: 'pipe' });
      return true;
    } catch (error) {
      return false;
    }
  };
  let features = all;
  for (const feature of all) {
    const fewer = features.filter((f) => f !== feature);
    if (splits(fewer)) {
      features = fewer;
    }
  }
  // The outputs are those of the last split tried: made again with the features found.
  if (!splits(features)) {
    throw new Error(`wasm-split could not split ${module}`);
  }
  fs.copyFileSync(path.join(work, 'first.wasm'), path.join(build, 'index.wasm'));
  fs.copyFileSync(path.join(work, 'rest.wasm'), path.join(build, 'index.deferred.wasm'));
  for (const name of ['index.wasm', 'index.deferred.wasm']) {
    console.log(`${name}: ${fs.statSync(path.join(build, name)).size} B`);
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
