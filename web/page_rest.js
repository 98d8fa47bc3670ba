// The wasm in two parts: the first holds what the page runs up to its first picture (as
// split_page.mjs found it), the rest (index.deferred.wasm) everything else. The rest is fetched
// once the first part runs, so that on a slow link the deal appears after the first part's
// bytes alone; the page holds the player's input until the rest is in (page.js).
//
// A call into the rest before it arrived (a path the first picture did not take) goes through
// emscripten's placeholders to loadSplitModule, which must put the rest in at once: from the
// module compiled already, or else fetched and compiled on the spot.
var mirtokRest = (function () {
  'use strict';
  const file = 'index.deferred.wasm';
  let instance = null;
  let compiled = null;
  let loading = null;
  const whenIn = [];

  function primary() {
    // Named so by emscripten 3.1.6, and by the later ones.
    return { primary: typeof wasmExports !== 'undefined' ? wasmExports : Module['asm'] };
  }

  // The waiting callbacks run once the call under way returns: a rest put in by a placeholder
  // comes in the middle of a call into the game, which held input must not enter.
  function put(made) {
    if (!instance) {
      instance = made;
      whenIn.splice(0).forEach(function (f) {
        Promise.resolve().then(f);
      });
    }
  }

  // The bytes of the rest, fetched synchronously: the last resort, when the game needs them
  // this instant. x-user-defined keeps each byte a character (as 0xF7xx above 0x7F).
  function fetchNow() {
    const request = new XMLHttpRequest();
    request.open('GET', locateFile(file), false);
    request.overrideMimeType('text/plain; charset=x-user-defined');
    request.send();
    if (request.status !== 200) {
      throw new Error('the rest of the game could not load (' + request.status + ')');
    }
    const text = request.responseText;
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      bytes[i] = text.charCodeAt(i) & 0xff;
    }
    return bytes;
  }

  Module['loadSplitModule'] = function () {
    if (!instance) {
      put(new WebAssembly.Instance(compiled || new WebAssembly.Module(fetchNow()), primary()));
    }
    return [instance, compiled];
  };

  return {
    isIn: function () {
      return instance !== null;
    },
    // Fetches the rest once; resolves when it is in, rejects if it could not load.
    load: function () {
      if (!loading) {
        loading = fetch(locateFile(file), { credentials: 'same-origin' }).then(function (reply) {
          if (!reply.ok) {
            throw new Error('the rest of the game could not load (' + reply.status + ')');
          }
          return reply.arrayBuffer();
        }).then(function (bytes) {
          return WebAssembly.compile(bytes);
        }).then(function (module) {
          compiled = module;
          return instance ? instance : WebAssembly.instantiate(module, primary());
        }).then(put);
      }
      return loading;
    },
    // F runs once the rest is in (at once if it is).
    whenIn: function (f) {
      if (instance) {
        f();
      } else {
        whenIn.push(f);
      }
    },
  };
})();
