// The page around the game: the canvas at the screen's density, the animation frames that
// drive the frame clock, the input, the storage, the audio, and the end of a game. The game
// itself (page_main.cpp) decides everything; this only carries events in and pictures out.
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

  function scale() {
    return window.devicePixelRatio || 1;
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
      performance.mark('mirtok-first-picture');
      setTimeout(guard(showIcon), 0);
    }
    return true;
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
    schedule();
    if (audioWanted && (!drew || !frameAsked)) {
      audioWhenShown();
    }
  }

  function send(kind, button, clicks, keyCode, modifiers, x, y) {
    if (!running) {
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
      e.preventDefault();  // no scrolling, zooming or emulated mouse events over the game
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

  function onKey(kind) {
    return guard(function (e) {
      if (send(kind, Button.Other, 1, e.keyCode, modifiers(e), 0, 0)) {
        e.preventDefault();
      }
    });
  }

  const onResize = guard(function () {
    if (running) {
      Module._mirtok_set_scale(scale());
      paint(false);
    }
  });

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

  function startGame() {
    document.getElementById('thanks').hidden = true;
    canvas.hidden = false;
    if (!ccall('mirtok_start', 'number', ['string', 'number'], [seedText(), scale()])) {
      return;
    }
    running = true;
    paint(true);
    schedule();
  }

  // The movie's Exit: the level is stored by now; the stage gives way to a farewell.
  function endGame() {
    running = false;
    Module._mirtok_stop();
    canvas.hidden = true;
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
    canvas.addEventListener('touchmove', guard(function (e) { e.preventDefault(); }),
                            { passive: false });
    window.addEventListener('keydown', onKey(Kind.KeyDown));
    window.addEventListener('keyup', onKey(Kind.KeyUp));
    window.addEventListener('resize', onResize);
    document.addEventListener('visibilitychange', onVisibility);
    document.getElementById('again').addEventListener('click', guard(startGame));
  }

  Module.onRuntimeInitialized = guard(function () {
    attach();
    startGame();
  });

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
