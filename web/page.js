// The page around the game: the stage fitted to the viewport and drawn at the screen's
// density, the animation frames that drive the frame clock, the input, the storage, the audio,
// and the end of a game. The game itself (page_main.cpp) decides everything; this only carries
// events in and pictures out. What shows while it loads, or when it cannot start, is the
// shell's (mirtokStatus).
var mirtokPage = (function () {
  'use strict';
  const stageWidth = 460;
  const stageHeight = 370;
  // host::InputEvent's kinds and player::MouseButton, in their order (a key carries Other).
  const Kind = { MouseDown: 0, MouseUp: 1, KeyDown: 2, KeyUp: 3 };
  const Button = { Left: 0, Middle: 1, Right: 2, Other: 3 };

  let canvas = null;
  let context2d = null;
  let running = false;
  let frameAsked = 0;  // the token of the frame or timer asked for, 0 for none
  let frameTokens = 0;
  let firstPicture = true;
  let audio = null;
  let audioWanted = false;  // the first release came: a context is to be made
  let audioAsked = false;
  const waitingSounds = [];
  const samples = new Map();
  const buffers = new Map();
  let touchId = null;

  // A script's error goes to the console, with its stack, and the game goes on.
  function report(error) {
    console.error(error instanceof Error ? error.stack || String(error) : error);
  }

  // A failing handler must not stop the game.
  function guard(f) {
    return function (e) {
      try {
        return f(e);
      } catch (error) {
        report(error);
      }
    };
  }

  function seedText() {
    return new URLSearchParams(window.location.search).get('seed') || '';
  }

  // --- the stage on the screen ---------------------------------------------------------------
  // The stage keeps its proportions and fits the viewport with a small margin: a mouse's screen
  // shows it at most at its natural size, a touch screen as large as fits. The canvas's backing
  // store is exactly the device pixels it covers, so the renderer's scale is the stage's CSS
  // scale times the density, and its box lies on whole device pixels.
  const margin = 8;
  const maxScale = 4;  // the desktop's; a zoomed phone can report a density of 10 or more
  const minScale = 0.25;
  const touchScreen = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  let fitted = { scale: 0, density: 0 };
  let densityQuery = null;

  function density() {
    return window.devicePixelRatio || 1;
  }

  // The renderer's scale that fits the viewport as it is now.
  function fitScale(dpr) {
    const root = document.documentElement;
    const room = Math.min((root.clientWidth - 2 * margin) / stageWidth,
                          (root.clientHeight - 2 * margin) / stageHeight);
    const css = touchScreen && touchScreen.matches ? room : Math.min(1, room);
    return Math.min(maxScale, Math.max(minScale, css * dpr));
  }

  // The stage's box: WIDTH x HEIGHT device pixels, centred on whole device pixels.
  function place(width, height) {
    const dpr = fitted.density;
    const root = document.documentElement;
    const left = Math.max(0, Math.round((root.clientWidth * dpr - width) / 2));
    const top = Math.max(0, Math.round((root.clientHeight * dpr - height) / 2));
    const stage = document.getElementById('stage');
    Object.assign(stage.style, {
      inset: 'auto', margin: '0', maxWidth: 'none', maxHeight: 'none',
      left: `${left / dpr}px`, top: `${top / dpr}px`,
      width: `${width / dpr}px`, height: `${height / dpr}px`,
    });
    stage.style.setProperty('--scale', String(width / dpr / stageWidth));
    document.getElementById('game').dataset.scale = String(fitted.scale);  // for the tests
  }

  // A density change without a resize (another screen, some zooms) shows only to a query for
  // the density of the moment: one is asked anew at each change.
  function watchDensity() {
    if (!window.matchMedia) {
      return;
    }
    if (densityQuery) {
      densityQuery.removeEventListener('change', onViewportChange);
    }
    densityQuery = window.matchMedia(`(resolution: ${fitted.density}dppx)`);
    densityQuery.addEventListener('change', onViewportChange);
  }

  // Fits the stage to the viewport; the game draws at the new scale from its next picture on.
  function fit() {
    const dpr = density();
    const scale = fitScale(dpr);
    const densityChanged = dpr !== fitted.density;
    if (scale !== fitted.scale && running) {
      Module._mirtok_set_scale(scale);
    }
    fitted = { scale: scale, density: dpr };
    if (densityChanged) {
      watchDensity();
    }
    // The renderer's size of the picture at that scale, until it draws one.
    place(Math.round(stageWidth * scale), Math.round(stageHeight * scale));
  }

  // Resized, turned, zoomed, moved to another screen, or a mouse came or went.
  const onViewportChange = guard(function () {
    fit();
    if (running) {
      paint(false);
    }
    readerPlace();
  });

  function followViewport() {
    window.addEventListener('resize', onViewportChange);
    if (touchScreen) {
      touchScreen.addEventListener('change', onViewportChange);
    }
    fit();
  }

  // The picture's pixels on the wasm heap, as ImageData; kept while they stay where they are,
  // as a new one each frame is garbage the collector must come for in the middle of a tap.
  let heapPicture = null;

  function pictureAt(pointer, width, height) {
    const p = heapPicture;
    if (!p || p.pointer !== pointer || p.width !== width || p.height !== height ||
        p.data.data.buffer !== HEAPU8.buffer) {
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4);
      heapPicture = { pointer, width, height, data: new ImageData(bytes, width, height) };
    }
    return heapPicture.data;
  }

  // Returns whether there was a new picture.
  function paint(force) {
    if (density() !== fitted.density) {
      fit();  // missed by the listeners: the picture follows the density all the same
    }
    const pointer = Module._mirtok_draw(force ? 1 : 0);
    if (!pointer) {
      return false;
    }
    const size = Module._mirtok_picture_size();
    const width = size & 0xffff;
    const height = size >>> 16;
    let whole = false;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;  // which clears it: the picture goes in whole
      canvas.height = height;
      place(width, height);
      whole = true;
    }
    const picture = pictureAt(pointer, width, height);
    // Only what changed is copied: on a dense screen the whole stage is millions of bytes.
    const changes = Module._mirtok_picture_changes() >> 2;
    const count = HEAP32[changes];
    if (whole) {
      context2d.putImageData(picture, 0, 0);
    } else {
      for (let i = 0; i < count; ++i) {
        const at = changes + 1 + 4 * i;
        context2d.putImageData(picture, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2],
                               HEAP32[at + 3]);
      }
    }
    if (firstPicture) {
      firstPicture = false;
      mirtokStatus.hide();
      performance.mark('mirtok-first-picture');
    }
    return true;
  }

  // The split page's rest of the wasm (page_rest.js), asked for once the first part runs: the
  // first picture's bytes are all in by then, and it comes while that picture is drawn. The
  // single-file page has it all. Input that came before it was held, and now goes in.
  const held = [];

  function restIn() {
    return typeof mirtokRest === 'undefined' || mirtokRest.isIn();
  }

  function fetchRest() {
    if (typeof mirtokRest === 'undefined') {
      setTimeout(guard(showIcon), 0);
      return;
    }
    mirtokRest.whenIn(guard(function () {
      performance.mark('mirtok-playable');
      for (const event of held.splice(0)) {
        send(...event);
      }
      setTimeout(guard(showIcon), 0);
    }));
    mirtokRest.load().catch(function (error) {
      if (!mirtokRest.isIn()) {
        report(error);
        running = false;
        mirtokStatus.cannotStart();
      }
    });
  }

  // The game's own icon, drawn by the game, as the tab's icon.
  function showIcon() {
    const size = 32;
    const pointer = Module._mirtok_icon(size);
    if (!pointer) {
      return;
    }
    const picture = document.createElement('canvas');
    picture.width = size;
    picture.height = size;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, size * size * 4);
    picture.getContext('2d').putImageData(new ImageData(bytes.slice(), size, size), 0, 0);
    document.querySelector('link[rel="icon"]').href = picture.toDataURL('image/png');
  }

  // Asks for an animation frame only while something animates: an idle page costs nothing.
  // A hidden tab gets no animation frames, so there a timer runs the clock on (the computer
  // still answers), as slowly as the browser lets it.
  function schedule() {
    if (!running || frameAsked) {
      return;
    }
    const due = Module._mirtok_next_frame_due();
    if (due < 0) {
      return;
    }
    const token = ++frameTokens;
    frameAsked = token;
    const run = guard(function () {
      if (frameAsked === token) {
        frameAsked = 0;
        onFrame();
      }
    });
    if (document.hidden) {
      setTimeout(run, Math.max(0, due - performance.now()));
    } else {
      requestAnimationFrame(run);
    }
  }

  // The frame asked for may never come (hidden) or come late (shown again): ask anew.
  const onVisibility = guard(function () {
    frameAsked = 0;
    schedule();
  });

  function onFrame() {
    if (running) {
      Module._mirtok_run_due_frames();
      afterChange();
    }
  }

  // After input or frames: the end of the game, or the new picture and the next frame.
  function afterChange() {
    if (Module._mirtok_ended()) {
      endGame();
      return;
    }
    const drew = paint(false);
    readerUpdate();
    schedule();
    if (audioWanted && (!drew || !frameAsked)) {
      audioWhenShown();
    }
  }

  function send(kind, button, clicks, keyCode, modifiers, x, y) {
    if (!running) {
      return false;
    }
    if (!restIn()) {
      if (held.length < 64) {
        held.push([kind, button, clicks, keyCode, modifiers, x, y]);
      }
      return false;
    }
    const dropped = Module._mirtok_input(kind, button, clicks, keyCode, modifiers, x, y) !== 0;
    afterChange();
    return dropped;
  }

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
  }

  function stagePoint(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    return [(clientX - box.left) * stageWidth / box.width,
            (clientY - box.top) * stageHeight / box.height];
  }

  function buttonOf(e) {
    return [Button.Left, Button.Middle, Button.Right][e.button] ?? Button.Other;
  }

  function onMouse(kind) {
    return guard(function (e) {
      wakeAudio(kind === Kind.MouseUp);
      const [x, y] = stagePoint(e.clientX, e.clientY);
      const clicks = e.detail >= 2 ? 2 : 1;
      if (send(kind, buttonOf(e), clicks, 0, modifiers(e), x, y)) {
        e.preventDefault();
      }
    });
  }

  // The browser's menu comes of a right-button press: it goes where the filter sends that.
  const onContextMenu = guard(function (e) {
    const [x, y] = stagePoint(e.clientX, e.clientY);
    if (send(Kind.MouseDown, Button.Right, 1, 0, modifiers(e), x, y)) {
      e.preventDefault();
    }
  });

  // A finger is the left button: the first one down presses, its lifting releases.
  function onTouch(kind) {
    return guard(function (e) {
      // No scrolling, zooming or emulated mouse events over the game; a touch the browser
      // already scrolls with cannot be cancelled, and asking only earns a warning.
      if (e.cancelable) {
        e.preventDefault();
      }
      for (const touch of e.changedTouches) {
        if (kind === Kind.MouseDown ? touchId !== null : touch.identifier !== touchId) {
          continue;
        }
        touchId = kind === Kind.MouseDown ? touch.identifier : null;
        wakeAudio(kind === Kind.MouseUp);
        const [x, y] = e.type === 'touchcancel' ? [-1, -1] : stagePoint(touch.clientX, touch.clientY);
        send(kind, Button.Left, 1, 0, 0, x, y);
        return;
      }
    });
  }

  // The filter drops Tab for the game, but Tab still moves the page's focus, as on any page:
  // into the accessible layer and out of it.
  function onKey(kind) {
    return guard(function (e) {
      if (send(kind, Button.Other, 1, e.keyCode, modifiers(e), 0, 0) && e.keyCode !== 9) {
        e.preventDefault();
      }
    });
  }

  // --- The accessible layer ----------------------------------------------------------------
  // Over the canvas and drawing nothing, it holds what the game says its stage shows
  // (mirtok_describe): one element per item, placed where the stage draws it, so that a screen
  // reader reads the game and can press its keys and buttons. A press is a click on the stage
  // at the control's place, through the game's own input, as the mouse's. The mouse and the
  // fingers pass through it to the canvas. A polite live region tells what just happened.
  // The keys are one grid, a single tab stop that the arrow keys move within; the help's
  // items are a dialog.
  let reader = null;
  let readerNews = null;
  let readerGrid = null;
  let readerDialog = null;
  let readerCells = [];
  const readerItems = new Map();  // an item's id: its element and its last description
  let rovingKey = 'bt00';  // the key that takes the keypad's tab stop
  let helpFromLayer = false;  // the help was opened by the layer's Help (keys, a screen reader)

  function readerAttach() {
    reader = document.getElementById('reader');
    readerNews = document.getElementById('reader-news');
    readerGrid = document.getElementById('reader-keys');
    readerDialog = document.getElementById('reader-help');
    readerCells = Array.from(readerGrid.querySelectorAll('[role="gridcell"]'));
    canvas.setAttribute('aria-hidden', 'true');  // the layer tells all the picture does
    if (window.ResizeObserver) {
      new ResizeObserver(guard(readerPlace)).observe(canvas);
    }
    readerGrid.addEventListener('keydown', guard(onGridKey));
    readerGrid.addEventListener('focusin', guard(function (e) {
      if (e.target.dataset.id) {
        rove(e.target.dataset.id);
      }
    }));
    // Left, the keypad's stop goes where a key may be pressed, for the next time.
    readerGrid.addEventListener('focusout', function () {
      setTimeout(guard(function () { rove(null); }), 0);
    });
    markAttach();
  }

  function readerShow(shown) {
    reader.hidden = !shown;
    readerNews.replaceChildren();
    if (shown) {
      readerPlace();
    }
    markUpdate();
  }

  // The layer takes the canvas's box inside their common container.
  function readerPlace() {
    if (!reader || reader.hidden) {
      return;
    }
    const container = reader.parentElement;
    const box = canvas.getBoundingClientRect();
    const outer = container.getBoundingClientRect();
    reader.style.left = (box.left - outer.left - container.clientLeft) + 'px';
    reader.style.top = (box.top - outer.top - container.clientTop) + 'px';
    reader.style.width = box.width + 'px';
    reader.style.height = box.height + 'px';
    markUpdate();
  }

  const keyPlace = function (id) {
    const key = /^bt([0-2])([0-2])$/.exec(id);
    return key ? { row: Number(key[1]), column: Number(key[2]) } : null;
  };

  // Where an item's element lives: a key in its cell of the grid, the help's in the dialog.
  function readerParent(id) {
    const key = keyPlace(id);
    if (key) {
      return readerCells[3 * key.row + key.column];
    }
    return id.startsWith('help-') ? readerDialog : reader;
  }

  function readerElement(item) {
    const element = document.createElement(item.button ? 'button' : 'p');
    element.id = 'reader-' + item.id;
    element.dataset.id = item.id;
    if (item.button) {
      element.type = 'button';
      element.addEventListener('click', guard(function () { readerPress(item.id); }));
    }
    if (keyPlace(item.id)) {
      element.tabIndex = -1;
    }
    return element;
  }

  const percent = function (value, whole) { return (100 * value / whole) + '%'; };

  function readerUpdate() {
    const pointer = Module._mirtok_describe();
    if (!pointer) {
      return;
    }
    const description = JSON.parse(UTF8ToString(pointer));
    const focused = reader.contains(document.activeElement) ? document.activeElement : null;
    const helpWasShown = !readerDialog.hidden;
    const shown = new Set();
    // The last element placed in each parent: a new one goes after it, as ids keep one order.
    const last = new Map();
    for (const item of description.items) {
      const parent = readerParent(item.id);
      let entry = readerItems.get(item.id);
      if (!entry) {
        entry = { element: readerElement(item), item: null };
        readerItems.set(item.id, entry);
        const previous = last.get(parent);
        if (previous) {
          previous.after(entry.element);
        } else {
          parent.prepend(entry.element);
        }
      }
      const element = entry.element;
      if (element.textContent !== item.text) {
        element.textContent = item.text;
      }
      if (item.button) {
        element.setAttribute('aria-disabled', item.on ? 'false' : 'true');
      }
      if (item.pressed !== undefined) {
        element.setAttribute('aria-pressed', item.pressed ? 'true' : 'false');
      }
      element.style.left = percent(item.x, stageWidth);
      element.style.top = percent(item.y, stageHeight);
      element.style.width = percent(item.w, stageWidth);
      element.style.height = percent(item.h, stageHeight);
      element.hidden = false;
      entry.item = item;
      shown.add(item.id);
      last.set(parent, element);
      // The next item of the layer itself goes after the grid or the dialog.
      last.set(reader, parent === reader ? element : parent.closest('#reader > *'));
    }
    // (No destructuring here: Debian's emscripten minifies it wrongly.)
    readerItems.forEach(function (entry, id) {
      if (!shown.has(id)) {
        entry.element.hidden = true;
      }
    });
    readerGrid.hidden = !readerCells.some(function (cell) {
      return cell.firstElementChild && !cell.firstElementChild.hidden;
    });
    readerDialog.hidden = !shown.has('help-ok');
    rove(null);
    if (description.news.length) {
      readerTell(description.news);
    }
    // The help takes the focus however it was opened. Closed, it gives the focus back where it
    // was: to Help when the layer's Help opened it, else to the page, so that for a mouse's
    // player Enter does nothing with the help closed, as in the game. After the event, so
    // that the key whose press did it acts on nothing else.
    if (!readerDialog.hidden && !helpWasShown) {
      readerFocusLater('help-ok');
    } else if (readerDialog.hidden && helpWasShown) {
      if (helpFromLayer) {
        readerFocusLater('help');
      } else if (focused && document.activeElement === focused) {
        focused.blur();
      }
      helpFromLayer = false;
    } else if (focused && focused.hidden) {
      readerFocusLater(null);
    }
    markUpdate();
  }

  function readerTell(lines) {
    readerNews.replaceChildren();
    for (const text of lines) {
      const line = document.createElement('p');
      line.textContent = text;
      readerNews.append(line);
    }
  }

  // ID's control takes the focus once the event is over; null is the keypad's tab stop.
  function readerFocusLater(id) {
    setTimeout(guard(function () {
      const next = readerItems.get(id || rovingKey);
      if (next && !next.element.hidden) {
        next.element.focus();
      }
    }), 0);
  }

  // The keypad's one tab stop: the key ID, or with none, where the focus is not in the keypad,
  // the first key that may be pressed now, so that one Tab reaches a key that plays.
  function rove(id) {
    const keys = [];
    readerItems.forEach(function (entry, itemId) {
      if (keyPlace(itemId) && !entry.element.hidden) {
        keys.push(entry);
      }
    });
    if (!keys.length) {
      return;
    }
    if (id) {
      rovingKey = id;
    } else if (!readerGrid.contains(document.activeElement)) {
      const stop = readerItems.get(rovingKey);
      if (!stop || stop.element.hidden || !stop.item.on) {
        rovingKey = (keys.find(function (entry) { return entry.item.on; }) || keys[0]).item.id;
      }
    }
    for (const entry of keys) {
      entry.element.tabIndex = entry.item.id === rovingKey ? 0 : -1;
    }
  }

  // The arrow keys move within the keypad (the grid's pattern: no wrapping), Home and End to
  // the row's ends, with Ctrl to the keypad's first and last keys.
  function onGridKey(e) {
    const at = keyPlace(e.target.dataset.id || '');
    if (!at || e.altKey || e.metaKey) {
      return;
    }
    let row = at.row;  // (not destructured: see above)
    let column = at.column;
    switch (e.key) {
      case 'ArrowUp': row -= 1; break;
      case 'ArrowDown': row += 1; break;
      case 'ArrowLeft': column -= 1; break;
      case 'ArrowRight': column += 1; break;
      case 'Home': column = 0; row = e.ctrlKey ? 0 : row; break;
      case 'End': column = 2; row = e.ctrlKey ? 2 : row; break;
      default: return;
    }
    e.preventDefault();
    const next = readerItems.get(`bt${Math.min(2, Math.max(0, row))}${Math.min(2, Math.max(0, column))}`);
    if (next && !next.element.hidden) {
      rove(next.item.id);
      next.element.focus();
    }
  }

  // --- The focus mark ------------------------------------------------------------------------
  // Where the keyboard's focus is, drawn by the page over the stage in the game's purple: a
  // rounded frame around the focused key or button. Only for the keyboard (:focus-visible, and
  // no pointer since the last key): with the mouse or a finger the stage shows as drawn.
  let mark = null;
  let pointerLast = false;

  function markAttach() {
    mark = document.getElementById('focus-mark');
    const update = guard(markUpdate);
    document.addEventListener('focusin', update);
    document.addEventListener('focusout', function () { setTimeout(update, 0); });
    for (const type of ['mousedown', 'touchstart', 'pointerdown']) {
      window.addEventListener(type, function () {
        pointerLast = true;
        update();
      }, { capture: true, passive: true });
    }
    window.addEventListener('keydown', function () {
      pointerLast = false;
      setTimeout(update, 0);
    }, { capture: true });
  }

  function focusVisible(element) {
    try {
      return element.matches(':focus-visible');
    } catch (error) {
      return !pointerLast;  // a browser without the selector: the last input decides
    }
  }

  function markUpdate() {
    if (!mark) {
      return;
    }
    const focused = document.activeElement;
    const on = running && !reader.hidden && focused && focused.parentElement &&
               reader.contains(focused) && focused.tagName === 'BUTTON' && !focused.hidden &&
               !pointerLast && focusVisible(focused);
    if (!on) {
      mark.hidden = true;
      return;
    }
    const stage = mark.parentElement.getBoundingClientRect();
    const box = focused.getBoundingClientRect();
    const unit = canvas.getBoundingClientRect().width / stageWidth;
    const pad = 4 * unit;
    Object.assign(mark.style, {
      left: `${box.left - stage.left - pad}px`, top: `${box.top - stage.top - pad}px`,
      width: `${box.width + 2 * pad}px`, height: `${box.height + 2 * pad}px`,
      borderWidth: `${2 * unit}px`, borderRadius: `${8 * unit}px`,
    });
    mark.hidden = false;
  }

  function readerPress(id) {
    const entry = readerItems.get(id);
    if (!running || !entry || entry.element.hidden) {
      return;
    }
    if (id === 'help') {
      helpFromLayer = true;
    }
    const x = entry.item.x + entry.item.w / 2;
    const y = entry.item.y + entry.item.h / 2;
    wakeAudio(true);
    send(Kind.MouseDown, Button.Left, 1, 0, 0, x, y);
    send(Kind.MouseUp, Button.Left, 1, 0, 0, x, y);
  }

  // Browsers let a page sound only once the player has clicked it. Making the audio context
  // takes longer than drawing several of the game's frames, so the first click has it made
  // once the release's picture is on the screen and a frame comes with nothing new to draw;
  // the sounds asked for meanwhile start then. Later presses only resume it where the
  // browser suspended it. Without WebAudio the game plays silently.
  function wakeAudio(released) {
    if (audio) {
      resumeAudio();
    } else if (released && !audioAsked) {
      audioWanted = true;
    }
  }

  // Once the picture is on the screen, at a frame with nothing new to draw or at rest, where
  // the time it takes holds up no picture of the game.
  function audioWhenShown() {
    audioWanted = false;
    audioAsked = true;
    requestAnimationFrame(function () {
      setTimeout(guard(makeAudio), 0);
    });
  }

  function makeAudio() {
    try {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (AudioContext) {
        audio = new AudioContext();
        resumeAudio();
      }
    } catch (error) {
      audio = null;
    }
    for (const name of waitingSounds.splice(0)) {
      playSound(name);
    }
  }

  function resumeAudio() {
    try {
      if (audio.state === 'suspended') {
        audio.resume().catch(function () {});
      }
    } catch (error) {
      // stays silent
    }
  }

  function playSound(name) {
    try {
      if (!audio || !samples.has(name)) {
        return;
      }
      let buffer = buffers.get(name);
      if (!buffer) {
        const { wave, sampleRate } = samples.get(name);
        buffer = audio.createBuffer(1, wave.length, sampleRate);
        buffer.copyToChannel(wave, 0);
        buffers.set(name, buffer);
      }
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
    } catch (error) {
      // no sound this time; the game goes on
    }
  }

  // AGAIN: Play again, after which the new deal is told, and with FOCUS the keypad has the
  // focus.
  function startGame(again, focus) {
    document.getElementById('thanks').hidden = true;
    canvas.hidden = false;
    if (!ccall('mirtok_start', 'number', ['string', 'number'], [seedText(), fitted.scale])) {
      mirtokStatus.stopped();
      return;
    }
    running = true;
    paint(true);
    readerShow(true);
    readerUpdate();
    if (again) {
      readerTell([UTF8ToString(Module._mirtok_deal_news())]);
      if (focus) {
        readerFocusLater(null);
      } else if (document.activeElement) {
        document.activeElement.blur();
      }
    }
    schedule();
  }

  // The movie's Exit: the level is stored by now; the stage gives way to a farewell.
  function endGame() {
    running = false;
    Module._mirtok_stop();
    canvas.hidden = true;
    readerShow(false);
    document.getElementById('thanks').hidden = false;
    document.getElementById('again').focus();
  }

  function attach() {
    canvas = document.getElementById('game');
    context2d = canvas.getContext('2d', { alpha: false });
    canvas.addEventListener('mousedown', onMouse(Kind.MouseDown));
    window.addEventListener('mouseup', onMouse(Kind.MouseUp));
    canvas.addEventListener('contextmenu', onContextMenu);
    canvas.addEventListener('touchstart', onTouch(Kind.MouseDown), { passive: false });
    canvas.addEventListener('touchend', onTouch(Kind.MouseUp), { passive: false });
    canvas.addEventListener('touchcancel', onTouch(Kind.MouseUp), { passive: false });
    canvas.addEventListener('touchmove', guard(function (e) {
      if (e.cancelable) {
        e.preventDefault();
      }
    }), { passive: false });
    window.addEventListener('keydown', onKey(Kind.KeyDown));
    window.addEventListener('keyup', onKey(Kind.KeyUp));
    document.addEventListener('visibilitychange', onVisibility);
    // Pressed from the keyboard or a screen reader (a click of no mouse button), Play again
    // gives the keypad the focus; after the mouse or a finger the focus stays on the page, so
    // that Enter does nothing there, as in the game.
    document.getElementById('again').addEventListener('click', guard(function (e) {
      startGame(true, e.detail === 0);
    }));
    readerAttach();
  }

  let loaded = false;
  // An abort (the wasm failed to load, or the game broke) leaves nothing to play: the page
  // says what to do instead.
  Module.onAbort = function () {
    running = false;
    if (loaded) {
      mirtokStatus.stopped();
    } else {
      mirtokStatus.cannotStart();
    }
  };

  // A wasm whose fetch fails outright (no connection, or file:// refusing it) rejects a promise
  // that nothing waits on, and the runtime never aborts; from file:// the browser does not even
  // tell the page of the rejection. So the fetches made while the game loads say so themselves.
  function watchLoadingFetches() {
    const fetchBefore = window.fetch;
    if (typeof fetchBefore !== 'function') {
      return;
    }
    window.fetch = function () {
      const fetching = fetchBefore.apply(this, arguments);
      if (!loaded) {
        fetching.catch(function () {
          if (!loaded) {
            mirtokStatus.cannotStart();
          }
        });
      }
      return fetching;
    };
  }
  watchLoadingFetches();

  Module.onRuntimeInitialized = guard(function () {
    // A browser the shell found lacking keeps its sentence: a game that started anyway (as one
    // may where the test of a feature errs) would play under it.
    if (mirtokStatus.missing) {
      return;
    }
    loaded = true;
    fetchRest();
    attach();
    startGame(false, false);
  });

  followViewport();

  // Served as published, the page has a service worker (sw.js, beside it) keep its files for
  // playing offline. It starts once the game plays: on a slow link its fetches must not slow
  // the first deal, and by then what it keeps is in the browser's cache. The single-file page
  // names no manifest and keeps nothing.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !document.querySelector('link[rel="manifest"]')) {
      return;
    }
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('The game will not play offline here:', error);
    });
  }
  Module.postRun = [guard(keepForOffline)];

  return {
    storageGet: function (key) {
      try {
        return window.localStorage.getItem(key);
      } catch (error) {
        return null;  // storage disabled or refused: the defaults
      }
    },
    storageSet: function (key, text) {
      try {
        window.localStorage.setItem(key, text);
        return true;
      } catch (error) {
        return false;  // full or refused: the write is lost, as the desktop's would be
      }
    },
    soundPrepare: function (name, pcm, sampleRate) {
      const wave = new Float32Array(pcm.length);
      for (let i = 0; i < pcm.length; ++i) {
        wave[i] = pcm[i] / 32768;
      }
      samples.set(name, { wave: wave, sampleRate: sampleRate });
    },
    soundStart: function (name) {
      if (audio) {
        playSound(name);
      } else if (waitingSounds.length < 4) {
        waitingSounds.push(name);  // the first click's own, until its context is made
      }
    },
    openUrl: function (url) {
      try {
        window.open(url, '_blank', 'noopener');
      } catch (error) {
        report(error);
      }
    },
  };
})();
