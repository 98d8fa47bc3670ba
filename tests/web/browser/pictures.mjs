// The pictures every browser test compares: mirtok-shot's for a state, a PNG's crop, and the
// count of pixels that differ.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { PNG } from 'pngjs';

// mirtok-shot's picture of the game after STEPS, at SCALE, written under WORK.
export function shotPicture(shotTool, work, seed, scale, steps) {
  const out = fs.mkdtempSync(path.join(work, 'shot-')) + '/shot.png';
  const run = spawnSync(shotTool, ['--seed', String(seed), '--scale', String(scale), ...steps, out],
                        { encoding: 'utf8' });
  if (run.status !== 0) {
    throw new Error(`mirtok-shot ${steps.join(' ')}: ${run.stderr}`);
  }
  return PNG.sync.read(fs.readFileSync(out));
}

// Pixels whose colour differs; every pixel when the sizes do.
export function differing(a, b) {
  if (!a || !b || a.width !== b.width || a.height !== b.height) {
    return (a && a.width * a.height) || 1;
  }
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) {
      ++n;
    }
  }
  return n;
}

// Pixels whose colour differs, counted inside and outside BOX ({x, y, width, height} in the
// pictures' pixels, which are of one size).
export function differingAround(a, b, box) {
  const counts = { inside: 0, outside: 0 };
  for (let y = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x) {
      const i = 4 * (y * a.width + x);
      if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) {
        const within = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        ++counts[within ? 'inside' : 'outside'];
      }
    }
  }
  return counts;
}

// The rectangle {x, y, width, height} of a picture, in its own pixels; null where it does not
// lie wholly inside.
export function crop(picture, box) {
  if (box.x < 0 || box.y < 0 || box.x + box.width > picture.width ||
      box.y + box.height > picture.height || box.width <= 0 || box.height <= 0) {
    return null;
  }
  const out = new PNG({ width: box.width, height: box.height });
  PNG.bitblt(picture, out, box.x, box.y, box.width, box.height, 0, 0);
  return out;
}

export function decodePng(bytes) {
  return PNG.sync.read(Buffer.from(bytes));
}
