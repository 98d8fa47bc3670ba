// The page (index.js with its wasm) run under node in a stand-in for a browser: the page's own
// script and the game's own wasm, with a viewport, a store, a canvas that keeps nothing, a
// clock that moves only when told, and the player's clicks. What it is for: learning which of
// the wasm's functions the page runs up to its first picture (split_page.mjs), and testing that
// the first part of a split wasm draws it alone and the rest plays on.
//
//   const page = new NodePage({ script, wasm, files, slow, seed, dpr, width, height, touch,
//                               store });
//   await page.start();      // the first picture is drawn
//   page.advance(500);       // half a second of frames and timers
//   page.click('bt00');      // the middle of an item the page describes
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { webcrypto } from 'node:crypto';

// Whatever the page asks of an object it only passes along: any property, call or number.
const anything = new Proxy(function () {}, {
  get(target, property) {
    if (property === Symbol.toPrimitive) {
      return () => 0;
    }
    if (property === Symbol.iterator) {
      return function* () {};
    }
    return property === 'then' ? undefined : anything;
  },
  apply: () => anything,
  construct: () => anything,
  set: () => true,
});

export class NodePage {
  constructor({ script, wasm, files = {}, slow = false, seed = '', dpr = 1, width = 1024,
                height = 768, touch = false, store = {} }) {
    this.script = script;
    this.wasm = wasm;
    this.files = files;  // what the page may fetch, by file name: bytes
    this.slow = slow;  // fetches wait for release(), as on a link slower than any test
    this.waiting = [];
    this.now = 1000;
    this.timers = [];
    this.frames = [];
    this.listeners = new Map();  // event type: handlers, the window's and the elements' alike
    this.elements = new Map();
    this.store = new Map(Object.entries(store));
    this.errors = [];
    this.placeholders = 0;  // calls into the part of the wasm not yet fetched
    this.description = null;  // the accessible layer's last description
    this.pictures = 0;
    this.viewport = { width, height, dpr, touch, seed };
  }

  element(extra = {}) {
    const page = this;
    const own = Object.assign({
      style: { setProperty() {} },
      dataset: {},
      hidden: false,
      querySelectorAll: () => Array.from({ length: 9 }, () => page.element()),
      contains: () => false,
      closest: () => page.element(),
      after() {}, prepend() {}, append() {}, replaceChildren() {}, setAttribute() {}, focus() {},
      blur() {},
      addEventListener: (type, f) => page.listen(type, f),
      removeEventListener() {},
      getBoundingClientRect: () => ({ left: 0, top: 0, width: 460, height: 370 }),
    }, extra);
    return new Proxy(own, {
      get: (target, property) => (property in target ? target[property] : anything),
      set: (target, property, value) => {
        target[property] = value;
        return true;
      },
    });
  }

  listen(type, f) {
    if (!this.listeners.has(type)) {
      this.listeners.set(type, []);
    }
    this.listeners.get(type).push(f);
  }

  dispatch(type, event) {
    for (const f of this.listeners.get(type) || []) {
      f(Object.assign({ preventDefault() {}, button: 0, detail: 1, type }, event));
    }
  }

  context() {
    const page = this;
    const console_ = {
      log: (...a) => console.log(...a),
      warn: (...a) => page.note(a),
      // Emscripten tells of a call into the rest as a warning, or (later ones) as an error.
      error: (...a) => page.note(a) || page.errors.push(a.join(' ')),
      info() {}, debug() {},
    };
    const JSON_ = {
      parse: (text) => {
        const value = JSON.parse(text);
        if (value && Array.isArray(value.items)) {
          page.description = value;
        }
        return value;
      },
      stringify: JSON.stringify,
    };
    const context = {
      console: console_, JSON: JSON_, URLSearchParams, TextDecoder, TextEncoder, WebAssembly,
      performance: { now: () => page.now, mark() {} },
      setTimeout: (f, ms) => page.timers.push({ f, at: page.now + (ms || 0) }),
      clearTimeout() {},
      requestAnimationFrame: (f) => page.frames.push(f),
      ImageData: class {
        constructor(data, width, height) {
          Object.assign(this, { data, width, height });
        }
      },
      devicePixelRatio: this.viewport.dpr,
      location: { search: this.viewport.seed ? `?seed=${this.viewport.seed}` : '',
                  href: 'http://127.0.0.1/', protocol: 'http:' },
      localStorage: {
        getItem: (key) => (page.store.has(key) ? page.store.get(key) : null),
        setItem: (key, value) => page.store.set(key, String(value)),
      },
      matchMedia: (query) => ({ matches: query.includes('coarse') && page.viewport.touch,
                                addEventListener() {}, removeEventListener() {} }),
      addEventListener: (type, f) => page.listen(type, f),
      navigator: {},
      crypto: webcrypto,
      fetch: (url) => page.fetch(url),
      XMLHttpRequest: class {
        open(method, url) {
          this.url = url;
        }
        overrideMimeType() {}
        send() {
          const bytes = page.file(this.url);
          this.status = bytes ? 200 : 404;
          // As x-user-defined has it: a byte a character, the high ones above U+F780.
          this.responseText = bytes ? Array.from(bytes, (b) => String.fromCharCode(
            b < 0x80 ? b : 0xf700 + b)).join('') : '';
        }
      },
      mirtokStatus: { hide() {}, missing: '', failed: () => false,
                      stopped: () => page.errors.push('stopped'),
                      cannotStart: () => page.errors.push('cannot start') },
      document: {
        documentElement: { clientWidth: this.viewport.width, clientHeight: this.viewport.height },
        getElementById: (id) => {
          if (!page.elements.has(id)) {
            page.elements.set(id, id === 'game'
              ? page.element({ width: 0, height: 0, getContext: () => ({
                putImageData: () => ++page.pictures }) })
              : page.element());
          }
          return page.elements.get(id);
        },
        createElement: () => page.element({ getContext: () => ({ putImageData() {} }),
                                            toDataURL: () => '' }),
        querySelector: () => page.element(),
        addEventListener: (type, f) => page.listen(type, f),
        hidden: false,
        activeElement: null,
        currentScript: { src: 'http://127.0.0.1/index.js' },
      },
    };
    context.window = context;
    context.self = context;
    context.Module = { wasmBinary: this.wasm };
    return context;
  }

  // Whether PARTS, something the page logged, is emscripten's word of a call into the rest.
  note(parts) {
    const text = parts.join(' ');
    if (/placeholder function called/.test(text)) {
      ++this.placeholders;
    }
    return /placeholder function called|instantiated deferred module/.test(text);
  }

  file(url) {
    const bytes = this.files[path.basename(new URL(url, 'http://127.0.0.1/').pathname)];
    return bytes || null;
  }

  async fetch(url) {
    if (this.slow) {
      await new Promise((resolve) => this.waiting.push(resolve));
    }
    const bytes = this.file(url);
    if (!bytes) {
      throw new TypeError(`no ${url} here`);
    }
    return { ok: true, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset,
                                                                  bytes.byteOffset + bytes.length) };
  }

  // Runs the page's script; resolves once its first picture is drawn.
  async start() {
    this.window = vm.createContext(this.context());
    vm.runInContext(fs.readFileSync(this.script, 'utf8'), this.window, { filename: this.script });
    for (let i = 0; i < 3000 && !this.window.Module.calledRun; ++i) {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    if (!this.window.Module.calledRun) {
      throw new Error(`the page did not start: ${this.errors.join('; ')}`);
    }
    if (!this.pictures) {
      throw new Error(`the page drew nothing: ${this.errors.join('; ')}`);
    }
  }

  // MS of the page's time, in frames of 16 ms: its timers and animation frames come due.
  advance(ms) {
    const until = this.now + ms;
    while (this.now < until) {
      this.now += 16;
      const due = this.timers.filter((t) => t.at <= this.now).sort((a, b) => a.at - b.at);
      this.timers = this.timers.filter((t) => t.at > this.now);
      due.forEach((t) => t.f());
      this.frames.splice(0).forEach((f) => f(this.now));
    }
  }

  // The viewport becomes WIDTH x HEIGHT CSS pixels at density DPR, as a turned phone's or a
  // resized window's.
  resize(width, height, dpr = this.viewport.dpr) {
    Object.assign(this.window.document.documentElement, { clientWidth: width, clientHeight: height });
    this.window.devicePixelRatio = dpr;
    this.dispatch('resize', {});
  }

  // The fetches a slow page waits for arrive.
  release() {
    this.slow = false;
    this.waiting.splice(0).forEach((resolve) => resolve());
  }

  // Lets the page's promises (its fetches) settle.
  async settle() {
    for (let i = 0; i < 20; ++i) {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }

  // A left click in the middle of the described item ID.
  click(id) {
    const item = this.description && this.description.items.find((i) => i.id === id);
    if (!item) {
      throw new Error(`the page describes no ${id}`);
    }
    const at = { clientX: item.x + item.w / 2, clientY: item.y + item.h / 2 };
    this.dispatch('mousedown', at);
    this.dispatch('mouseup', at);
  }

  // The instrumented wasm's record of the functions it ran.
  profile() {
    const exports = this.window.Module.asm || vm.runInContext('wasmExports', this.window);
    const memory = Object.values(exports).find((v) => v instanceof WebAssembly.Memory);
    const at = memory.buffer.byteLength;
    memory.grow(16);
    const length = exports.__write_profile(at, 16 * 65536);
    return Buffer.from(new Uint8Array(memory.buffer, at, length));
  }
}
