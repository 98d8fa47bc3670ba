// Makes the folder a publisher copies to a web server, from the page as emscripten links it:
//
//   node publish.mjs --build DIR --source DIR --out DIR [--terser PATH]
//
// --build holds index.html, index.js, index.wasm, index.deferred.wasm, mirtok-calculator.html
// and icons/*.png (the link's, split_page.mjs' and mirtok-web-icons' outputs); --source holds manifest.webmanifest and
// service_worker.js. In --out, the script, the wasm and the icons are named by a hash of their
// content, so that a server may let browsers keep them for good; index.html, the manifest and
// sw.js keep their names and are to be asked for again. Beside each file but the PNGs goes
// its brotli and gzip copy, where that is smaller. Prints each file's size raw, with gzip
// and with brotli.

import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import zlib from 'node:zlib';

const { values: options } = parseArgs({
  options: { build: { type: 'string' }, source: { type: 'string' }, out: { type: 'string' },
             terser: { type: 'string', default: 'terser' } },
});
if (!options.build || !options.source || !options.out) {
  console.error('usage: publish.mjs --build DIR --source DIR --out DIR [--terser PATH]');
  process.exit(2);
}

const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest();
// 64 bits of the content's hash: names that never meet twice among a site's versions.
const hashedName = (name, bytes) => {
  const ext = path.extname(name);
  return `${path.basename(name, ext)}.${digest(bytes).toString('hex').slice(0, 16)}${ext}`;
};

// TEXT with the one occurrence of FROM replaced; a link that changed its output fails here
// rather than publishing a page that fetches the wrong name.
function replaceOnce(text, from, to, where) {
  const parts = text.split(from);
  if (parts.length !== 2) {
    throw new Error(`${where}: expected "${from}" once, found it ${parts.length - 1} times`);
  }
  return parts.join(to);
}

// --- PNG: the icon tool writes stored (uncompressed) deflate; the page's are compressed ------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
// The same picture, its image data deflated at the best level.
function compressPng(png) {
  const signature = png.subarray(0, 8);
  const kept = [];
  const image = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IDAT') {
      image.push(data);
    } else if (type !== 'IEND') {
      kept.push(chunk(type, data));
    }
    at += 12 + length;
  }
  const pixels = zlib.inflateSync(Buffer.concat(image));
  return Buffer.concat([signature, ...kept,
                        chunk('IDAT', zlib.deflateSync(pixels, { level: 9 })),
                        chunk('IEND', Buffer.alloc(0))]);
}

// --- the site -------------------------------------------------------------------------------

const build = path.resolve(options.build);
const source = path.resolve(options.source);
const out = path.resolve(options.out);
const staging = `${out}.new`;
fs.rmSync(staging, { recursive: true, force: true });
fs.mkdirSync(staging, { recursive: true });

const written = [];  // { name, bytes, hashed }
function write(name, bytes, hashed) {
  fs.writeFileSync(path.join(staging, name), bytes);
  written.push({ name, bytes, hashed });
}

const wasm = fs.readFileSync(path.join(build, 'index.wasm'));
const wasmName = hashedName('index.wasm', wasm);
write(wasmName, wasm, true);
// The rest of the wasm, which the page fetches after its first picture (page_rest.js).
const rest = fs.readFileSync(path.join(build, 'index.deferred.wasm'));
const restName = hashedName('index.deferred.wasm', rest);
write(restName, rest, true);

let scriptText = fs.readFileSync(path.join(build, 'index.js'), 'utf8');
scriptText = replaceOnce(scriptText, '"index.wasm"', `"${wasmName}"`, 'index.js');
scriptText = replaceOnce(scriptText, '"index.deferred.wasm"', `"${restName}"`, 'index.js');
// emscripten minifies only the whitespace without closure, which Debian lacks: terser (Debian's,
// which finds its modules among Debian's node modules) renames the locals and drops dead code.
// Its globals keep their names, which the shell's script and the tests call.
const minified = (text) => execFileSync(options.terser, ['--compress', '--mangle'], {
  input: text, maxBuffer: 1 << 26,
  env: { ...process.env, NODE_PATH: ['/usr/share/nodejs', process.env.NODE_PATH].filter(Boolean)
    .join(path.delimiter) },
}).toString();
const script = Buffer.from(minified(scriptText));

// The page's own bytes come first on the wire: its inline scripts minified as the script is,
// its style and markup without their comments and runs of white space.
function minifiedPage(html) {
  return html
    .replace(/<!--[^]*?-->/g, '')
    .replace(/(<script>)([^]*?)(<\/script>)/g, (all, open, body, close) =>
      (body.trim() ? open + minified(body).trim() + close : all))
    .replace(/(<style>)([^]*?)(<\/style>)/g, (all, open, body, close) =>
      open + body.replace(/\/\*[^]*?\*\//g, '').replace(/\s+/g, ' ').trim() + close);
}
const scriptName = hashedName('index.js', script);
write(scriptName, script, true);

const icons = new Map();
for (const name of fs.readdirSync(path.join(build, 'icons')).sort()) {
  const png = compressPng(fs.readFileSync(path.join(build, 'icons', name)));
  icons.set(name, hashedName(name, png));
  write(icons.get(name), png, true);
}

const manifest = JSON.parse(fs.readFileSync(path.join(source, 'manifest.webmanifest'), 'utf8'));
for (const icon of manifest.icons) {
  if (!icons.has(icon.src)) {
    throw new Error(`manifest.webmanifest: no icon ${icon.src} was drawn`);
  }
  icon.src = icons.get(icon.src);
}
write('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 2) + '\n'), false);

// Only the page served over HTTP names the manifest: the single file opened from disk could
// not fetch it, and has no worker to keep it. The wasm is asked for with the page, beside
// the script rather than after it: on a slow link that saves a round trip and the script's
// time on the wire before the first picture (as the script's own fetch asks, same-origin).
let page = fs.readFileSync(path.join(build, 'index.html'), 'utf8');
page = replaceOnce(page, 'src="index.js"', `src="${scriptName}"`, 'index.html');
page = replaceOnce(page, '</head>',
                   `<link rel="preload" href="${wasmName}" as="fetch" type="application/wasm" ` +
                   'crossorigin>\n<link rel="manifest" href="manifest.webmanifest">\n</head>',
                   'index.html');
write('index.html', Buffer.from(minifiedPage(page)), false);

// What the worker keeps: everything the page fetches, the page itself under its folder's name.
const kept = written.map(({ name, bytes, hashed }) => ({
  url: name === 'index.html' ? './' : name,
  integrity: `sha256-${digest(bytes).toString('base64')}`,
  hashed,
}));
const version = digest(JSON.stringify(kept)).toString('hex').slice(0, 16);
const worker = `const published = ${JSON.stringify({ version, files: kept }, null, 2)};\n\n` +
               fs.readFileSync(path.join(source, 'service_worker.js'), 'utf8');
write('sw.js', Buffer.from(worker), false);

write('mirtok-calculator.html', fs.readFileSync(path.join(build, 'mirtok-calculator.html')),
      false);

// Debian's brotli and gzip, at their best; -n leaves the name and time out of gzip's copy.
// PNGs are deflated already: a copy would save a few per cent, for a request rarely made.
const sizes = [];
for (const { name, bytes } of written) {
  const file = path.join(staging, name);
  const row = { name, raw: bytes.length };
  if (name.endsWith('.png')) {
    sizes.push(row);
    continue;
  }
  for (const [ext, command, args] of [['gz', 'gzip', ['-9', '-n', '-c']],
                                      ['br', 'brotli', ['-q', '11', '-c']]]) {
    const packed = execFileSync(command, [...args, file], { maxBuffer: 1 << 28 });
    if (packed.length < bytes.length) {
      fs.writeFileSync(`${file}.${ext}`, packed);
      row[ext] = packed.length;
    }
  }
  sizes.push(row);
}

fs.rmSync(out, { recursive: true, force: true });
fs.renameSync(staging, out);
for (const { name, raw, gz, br } of sizes) {
  console.log(`${name}: ${raw} B, gzip ${gz ?? '-'} B, brotli ${br ?? '-'} B`);
}
