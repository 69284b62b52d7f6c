// The page around the game: the picture on the canvas, the keys, the touch
// buttons and gamepads, the sound through an audio worklet, the buttons of
// the bar, and (with ?test) the test hook window.velnoxTest. The game's
// module calls the functions of `host` below; the page calls the module's
// exported velnox_* functions.
'use strict';

const velnoxPage = (() => {
  const params = new URLSearchParams(location.search);
  const testMode = params.has('test');
  const $ = (id) => document.getElementById(id);
  const root = document.documentElement;
  const stage = $('stage');
  const frame = $('frame');
  const canvas = $('screen');
  const nameField = $('name');
  // desynchronized: the canvas's pictures go to the display on their own,
  // without a commit of the page's compositor for each one (measured: a
  // fifth less of the renderer's CPU in play and in the intro). The pixels
  // and their crisp scaling are the same.
  const ctx2d = canvas.getContext('2d', {alpha: false, desynchronized: true});
  let M = null;          // the game's module, once loaded
  let running = false;   // a run (or a timing of delays) is going
  let keyWaiting = false;
  let playMode = false;  // the game reads its flags: in play, not at a wait
  let lineMode = false;  // the game reads a line: the record holder's name

  // -------------------------------------------------------------------------
  // The picture: the canvas holds the screen's own pixels (320 x 200, or
  // 640 x 200 for the text screen) and is shown at 4:3, crisp.

  let drawPending = false;
  let firstPicture = false;
  let image = null, image32 = null;
  const palettes = {};

  function palette(graphics) {
    if (palettes[graphics]) return palettes[graphics];
    const ptr = M._velnox_palette(graphics);
    const n = graphics ? 4 : 2;
    const lut = new Uint32Array(4);
    for (let c = 0; c < 4; ++c) {
      const k = ptr + 3 * (c < n ? c : 0);
      const [r, g, b] = [M.HEAPU8[k], M.HEAPU8[k + 1], M.HEAPU8[k + 2]];
      lut[c] = (0xFF000000 | (b << 16) | (g << 8) | r) >>> 0;
    }
    return (palettes[graphics] = lut);
  }

  function screenChanged() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  }

  // Only the rectangle that changed since the last picture is converted and
  // put: the canvas then shows (and the compositor redraws) only that.
  let shown = null;
  let shownLut = null;
  function draw() {
    drawPending = false;
    if (!M) return;
    const ptr = M._velnox_screen();
    const w = M._velnox_screen_width(), h = 200;
    const lut = palette(M._velnox_screen_graphics());
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      image = null;
    }
    if (!image) {
      image = ctx2d.createImageData(w, h);
      image32 = new Uint32Array(image.data.buffer);
      shown = null;
    }
    const src = M.HEAPU8.subarray(ptr, ptr + w * h);
    let x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
    if (shown && shownLut === lut) {
      x0 = w;
      x1 = -1;
      y0 = -1;
      for (let y = 0; y < h; ++y) {
        const row = y * w;
        let a = 0;
        while (a < w && src[row + a] === shown[row + a]) ++a;
        if (a === w) continue;
        let b = w - 1;
        while (src[row + b] === shown[row + b]) --b;
        if (y0 < 0) y0 = y;
        y1 = y;
        if (a < x0) x0 = a;
        if (b > x1) x1 = b;
      }
      if (y0 < 0) return;  // nothing changed
    }
    for (let y = y0; y <= y1; ++y) {
      for (let k = y * w + x0, end = y * w + x1; k <= end; ++k) image32[k] = lut[src[k] & 3];
    }
    ctx2d.putImageData(image, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    if (!shown || shown.length !== src.length) shown = new Uint8Array(src.length);
    shown.set(src);
    shownLut = lut;
    if (!firstPicture) {
      firstPicture = true;
      performance.mark('velnox-first-picture');
    }
  }

  // The largest 4:3 frame the picture's area allows.
  function fit() {
    const r = frame.getBoundingClientRect();
    let w = r.width, h = (w * 3) / 4;
    if (h > r.height) {
      h = r.height;
      w = (h * 4) / 3;
    }
    canvas.style.width = `${Math.max(1, Math.floor(w))}px`;
    canvas.style.height = `${Math.max(1, Math.floor(h))}px`;
  }

  // -------------------------------------------------------------------------
  // Input: the keyboard, the touch buttons and the gamepads give held flags
  // (the BIOS flag byte's bits) and keys for the keyboard buffer.

  const HELD = {ShiftRight: 1, ShiftLeft: 2, ControlLeft: 4, ControlRight: 4, AltLeft: 8, AltRight: 8};
  const NAMED = {
    Enter: 'enter', NumpadEnter: 'enter', Escape: 'esc', Backspace: 'backspace', Tab: 'tab',
    ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Home: 'home',
    End: 'end', PageUp: 'pgup', PageDown: 'pgdn', Insert: 'ins', Delete: 'del',
    F1: 'f1', F2: 'f2', F3: 'f3', F4: 'f4', F5: 'f5', F6: 'f6', F7: 'f7', F8: 'f8', F9: 'f9', F10: 'f10',
  };
  // The keypad's keys while NUM LOCK is off.
  const KEYPAD = {
    Numpad8: 'up', Numpad2: 'down', Numpad4: 'left', Numpad6: 'right', Numpad7: 'home',
    Numpad1: 'end', Numpad9: 'pgup', Numpad3: 'pgdn', Numpad0: 'ins', NumpadDecimal: 'del',
  };
  // Keys whose browser action would get in the game's way.
  const PREVENT = new Set(['Tab', 'Backspace', 'Enter', 'NumpadEnter', 'Space', 'ArrowUp', 'ArrowDown',
    'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'F1', 'F3', 'F6', 'F7', 'F10']);
  const heldKeys = new Set();

  // Called while the game sleeps in a wait: plain calls of the exports (a
  // ccall then would take over the sleeping run's completion).
  function keyNamed(name) {
    if (!M) return 0;
    const n = M.lengthBytesUTF8(name) + 1;
    const ptr = M._malloc(n);
    M.stringToUTF8(name, ptr, n);
    const pushed = M._velnox_key_named(ptr);
    M._free(ptr);
    return pushed;
  }
  function keyChar(ch) {
    return M ? M._velnox_key_char(ch.charCodeAt(0)) : 0;
  }

  let waiters = [];
  // Something was put in: a waiting key read looks again.
  function inputArrived() {
    const w = waiters;
    waiters = [];
    for (const resolve of w) resolve();
  }

  function keyFlags() {
    let f = 0;
    for (const code of heldKeys) f |= HELD[code];
    return f;
  }

  function onKeyDown(e) {
    startAudio();
    const code = e.code;
    if (code in HELD) {
      heldKeys.add(code);
      if (code === 'AltLeft' || code === 'AltRight') e.preventDefault();
      inputArrived();
      return;
    }
    if (!M || code === 'F11' || code === 'F12') return;  // F11 and F12 stay the browser's
    if (e.target === $('again') && (code === 'Enter' || code === 'Space')) return;
    let name = NAMED[code];
    if (!name && KEYPAD[code] && !e.getModifierState('NumLock')) name = KEYPAD[code];
    if (e.target === nameField) {
      // The field's own input gives the characters; Enter ends the name.
      if (name === 'enter') {
        e.preventDefault();
        keyNamed('enter');
        inputArrived();
      }
      return;
    }
    const ctrl = heldKeys.has('ControlLeft') || heldKeys.has('ControlRight') || e.ctrlKey;
    const leftAlt = heldKeys.has('AltLeft');
    const letter = /^Key([A-Z])$/.exec(code);
    const digit = /^Digit([0-9])$/.exec(code);
    if (PREVENT.has(code) || leftAlt) e.preventDefault();
    if (name) {
      keyNamed(name);
    } else if (ctrl) {
      // The PC's control codes: Ctrl-C at a key wait ends the run.
      if (letter) keyNamed(`ctrl-${letter[1].toLowerCase()}`);
      else if (code === 'Digit2') keyNamed('ctrl-2');
    } else if (leftAlt) {
      if (letter) keyNamed(`alt-${letter[1].toLowerCase()}`);
      else if (digit) keyNamed(`alt-${digit[1]}`);
    } else if (e.key.length === 1 && !e.metaKey) {
      keyChar(e.key);
    }
    inputArrived();
  }

  function onKeyUp(e) {
    heldKeys.delete(e.code);
    if (e.code === 'AltLeft' || e.code === 'AltRight') e.preventDefault();
  }

  // Touch buttons, each held while any finger (or the mouse) holds it.
  const TOUCH_FLAGS = {'touch-left': 2, 'touch-right': 1, 'touch-fire': 8};
  const TOUCH_KEYS = {'touch-key': ' ', 'touch-1': '1', 'touch-2': '2', 'touch-3': '3'};
  const holders = new Map();  // pointer or touch -> button id

  function holdCount(id) {
    let n = 0;
    for (const held of holders.values()) if (held === id) ++n;
    return n;
  }
  function press(id, who) {
    startAudio();
    holders.set(who, id);
    $(id).classList.add('held');
    // Keys only outside play, so that a stray tap is not kept for the next wait.
    if (id in TOUCH_KEYS && !playMode) keyChar(TOUCH_KEYS[id]);
    inputArrived();
  }
  function release(who) {
    const id = holders.get(who);
    if (id === undefined) return;
    holders.delete(who);
    if (holdCount(id) === 0) $(id).classList.remove('held');
  }
  function touchFlags() {
    let f = 0;
    for (const id of holders.values()) f |= TOUCH_FLAGS[id] || 0;
    return f;
  }

  for (const id of [...Object.keys(TOUCH_FLAGS), ...Object.keys(TOUCH_KEYS)]) {
    const button = $(id);
    button.addEventListener('touchstart', (e) => {
      e.preventDefault();
      root.classList.add('touch');
      for (const t of e.changedTouches) press(id, `t${t.identifier}`);
    }, {passive: false});
    const end = (e) => {
      e.preventDefault();
      for (const t of e.changedTouches) release(`t${t.identifier}`);
    };
    button.addEventListener('touchend', end, {passive: false});
    button.addEventListener('touchcancel', end, {passive: false});
    // The mouse and pens; touches come through the touch events above.
    button.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'touch') return;
      e.preventDefault();
      button.setPointerCapture(e.pointerId);
      press(id, `p${e.pointerId}`);
    });
    const up = (e) => {
      if (e.pointerType !== 'touch') release(`p${e.pointerId}`);
    };
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // Gamepads (the standard mapping): the D-pad or the left stick move, the
  // south or east button fires; at a wait Start or south is a key, west,
  // north and the left shoulder are 1, 2 and 3; at the name Start is Enter.
  let padPrevious = [];
  let padSeen = false;
  let padLooked = -1e9;  // when the gamepads were last looked at
  let padFlags = 0;

  function pollPads() {
    let pads = [];
    try {
      pads = navigator.getGamepads ? navigator.getGamepads() || [] : [];
    } catch (err) {
      return 0;
    }
    let f = 0, pushed = false;
    for (const pad of pads) {
      if (!pad) continue;
      padSeen = true;
      const now = Array.from(pad.buttons || [], (b) => !!b && (b.pressed || b.value > 0.5));
      const was = padPrevious[pad.index] || [];
      const edge = (i) => now[i] && !was[i];
      const x = pad.axes && pad.axes.length ? pad.axes[0] : 0;
      if (now[14] || x < -0.3) f |= 2;
      if (now[15] || x > 0.3) f |= 1;
      if (now[0] || now[1]) f |= 8;
      if (!playMode) {
        if (lineMode) {
          if (edge(9)) pushed = keyNamed('enter') || pushed;
        } else {
          if (edge(9) || edge(0)) pushed = keyChar(' ') || pushed;
          if (edge(2)) pushed = keyChar('1') || pushed;
          if (edge(3)) pushed = keyChar('2') || pushed;
          if (edge(4)) pushed = keyChar('3') || pushed;
        }
      }
      padPrevious[pad.index] = now;
    }
    if (pushed) inputArrived();
    return f;
  }

  // While a key is awaited the page sleeps until an input event; gamepads,
  // which have no events for their buttons, are looked at every animation
  // frame once one has been seen, else four times a second.
  let padTimer = 0;
  function watchPads() {
    if (padTimer || !navigator.getGamepads) return;
    const tick = () => {
      padTimer = 0;
      if (waiters.length === 0) return;
      pollPads();
      if (waiters.length === 0) return;
      padTimer = padSeen ? requestAnimationFrame(tick) : setTimeout(tick, 250);
    };
    padTimer = padSeen ? requestAnimationFrame(tick) : setTimeout(tick, 250);
  }

  function releaseAll() {
    heldKeys.clear();
    for (const who of [...holders.keys()]) release(who);
  }

  function updateMode() {
    root.classList.toggle('playing', playMode);
    root.classList.toggle('waiting', !playMode);
  }

  // The record holder's name: the field mirrors what has been typed, and
  // each change of it is typed into the game (backspaces, then characters),
  // so that a phone's own keyboard works.
  let nameValue = '';
  nameField.addEventListener('input', () => {
    const value = nameField.value.replace(/[^\x20-\x7e]/g, '');
    if (value !== nameField.value) nameField.value = value;
    let same = 0;
    while (same < value.length && same < nameValue.length && value[same] === nameValue[same]) ++same;
    for (let k = nameValue.length; k > same; --k) keyNamed('backspace');
    for (const ch of value.slice(same)) keyChar(ch);
    nameValue = value;
    inputArrived();
  });

  // -------------------------------------------------------------------------
  // Sound: started by the first key or touch, as browsers ask.

  const audio = {ctx: null, node: null, starting: false, muted: false, samples: 0, nonzero: 0};

  function startAudio() {
    if (audio.starting) {
      if (audio.ctx && audio.ctx.state === 'suspended') audio.ctx.resume().catch(() => {});
      return;
    }
    audio.starting = true;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) return;
    let ctx;
    try {
      ctx = new Context({sampleRate: 48000, latencyHint: 'interactive'});
    } catch (err) {
      ctx = new Context();
    }
    audio.ctx = ctx;
    Promise.all([fetch('synth.wasm').then((r) => r.arrayBuffer()), ctx.audioWorklet.addModule('speaker-worklet.js')])
      .then(([synth]) => {
        const node = new AudioWorkletNode(ctx, 'velnox-speaker',
          {numberOfInputs: 0, outputChannelCount: [1], processorOptions: {synth}});
        node.port.onmessage = (e) => {
          audio.samples = e.data.samples;
          audio.nonzero = e.data.nonzero;
        };
        node.port.postMessage({mute: audio.muted});
        node.connect(ctx.destination);
        audio.node = node;
        if (ctx.state === 'suspended') return ctx.resume();
        return undefined;
      })
      .catch((err) => console.warn('velnox: no sound:', err && err.message));
  }

  function speaker(view) {
    if (!audio.node) return;
    audioIdle(false);
    if (audio.ctx.state === 'suspended') audio.ctx.resume().catch(() => {});
    const changes = Float64Array.from(view);
    audio.node.port.postMessage({changes, anchor: [performance.now(), audio.ctx.currentTime]}, [changes.buffer]);
  }

  // While a key is awaited and the speaker stays off, the audio is suspended
  // after a moment (its last sound has died away by then), so that the page
  // sleeps entirely; the next change of the speaker resumes it.
  let idleTimer = 0;
  function audioIdle(idle) {
    clearTimeout(idleTimer);
    idleTimer = 0;
    if (idle && audio.node) {
      idleTimer = setTimeout(() => {
        idleTimer = 0;
        if (keyWaiting && audio.ctx.state === 'running') audio.ctx.suspend().catch(() => {});
      }, 1500);
    }
  }

  function setMute(muted) {
    audio.muted = muted;
    const button = $('mute');
    button.textContent = muted ? 'Som: desligado' : 'Som: ligado';
    button.setAttribute('aria-pressed', String(muted));
    if (audio.node) audio.node.port.postMessage({mute: muted});
  }

  // -------------------------------------------------------------------------
  // Waiting: the game's module yields here.

  const channel = new MessageChannel();
  const ticks = [];
  channel.port1.onmessage = () => {
    const resolve = ticks.shift();
    if (resolve) resolve();
  };

  function sleepUntil(t) {
    return new Promise((resolve) => {
      const d = t - performance.now();
      if (d > 1) {
        setTimeout(resolve, d);
      } else {
        ticks.push(resolve);
        channel.port2.postMessage(0);
      }
    });
  }

  function waitInput() {
    return new Promise((resolve) => {
      waiters.push(resolve);
      watchPads();
    });
  }

  // -------------------------------------------------------------------------
  // Runs.

  const test = testMode
    ? (window.velnoxTest = {
        ready: false, shots: [], keyReads: [], trace: [], status: null,
        start, screen, audio: audioState, delays,
      })
    : null;
  let tracing = false;

  async function run(options) {
    running = true;
    $('ended').hidden = true;
    let script = 0;
    if (typeof options.script === 'string') {
      const n = M.lengthBytesUTF8(options.script) + 1;
      script = M._malloc(n);
      M.stringToUTF8(options.script, script, n);
    }
    tracing = !!options.trace;
    const hasClock = typeof options.clock === 'number';
    let status = 2;
    try {
      status = await M.ccall('velnox_run', 'number', ['number', 'number', 'number', 'number', 'number', 'number'],
        [script, hasClock ? 1 : 0, hasClock ? options.clock : 0, tracing ? 1 : 0, test ? 1 : 0,
          options.skipIntro ? 1 : 0], {async: true});
    } finally {
      if (script) M._free(script);
      running = false;
      keyWaiting = false;
      releaseAll();
    }
    if (test) test.status = status;
    screenChanged();
    $('ended').hidden = false;
    $('again').focus({preventScroll: true});
    return status;
  }

  function start(options = {}) {
    if (!M || running) return Promise.reject(new Error('velnox: not ready, or a run is going'));
    test.shots = [];
    test.keyReads = [];
    test.trace = [];
    test.status = null;
    return run(options);
  }

  function screen() {
    if (!M) return null;
    const ptr = M._velnox_screen_digits();
    const width = M._velnox_screen_width();
    return {width, height: 200, pixels: M.UTF8ToString(ptr, width * 200)};
  }

  function audioState() {
    return {running: !!audio.node && audio.ctx.state === 'running', samples: audio.samples, nonzero: audio.nonzero};
  }

  function delays(n, ms) {
    if (!M || running) return Promise.reject(new Error('velnox: not ready, or a run is going'));
    running = true;
    return M.ccall('velnox_delays', 'number', ['number', 'number'], [n, ms], {async: true})
      .finally(() => { running = false; });
  }

  // What the game's module calls.
  const host = {
    sleepUntil,
    waitInput,
    speaker,
    screenChanged,
    flags() {
      if (!playMode) {
        playMode = true;
        updateMode();
      }
      // Gamepads at every read once one has been seen, else now and then.
      const now = performance.now();
      if (padSeen || now - padLooked > 250) {
        padLooked = now;
        padFlags = pollPads();
      }
      return keyFlags() | touchFlags() | padFlags;
    },
    keyWait(on) {
      keyWaiting = on;
      audioIdle(on);
      if (on && playMode) {
        playMode = false;
        updateMode();
      }
    },
    lineInput(on) {
      lineMode = on;
      root.classList.toggle('line', on);
      nameField.value = '';
      nameValue = '';
      if (on) nameField.focus({preventScroll: true});
      else nameField.blur();
    },
    keyRead(gameMs) {
      if (test) test.keyReads.push({gameMs, realMs: performance.now()});
    },
    shot(pixels, width, height) {
      if (test) test.shots.push({width, height, pixels});
    },
    trace(line) {
      if (test && tracing) test.trace.push(line);
    },
    error(text) {
      console.error(`velnox: ${text}`);
    },
  };

  // The display's refresh, from a few animation frames: how far the game may
  // run ahead of real time.
  function measureRefresh() {
    const times = [];
    const step = (t) => {
      times.push(t);
      if (times.length < 12) {
        requestAnimationFrame(step);
        return;
      }
      const gaps = times.slice(1).map((v, k) => v - times[k]).sort((a, b) => a - b);
      M._velnox_set_refresh(gaps[gaps.length >> 1]);
    };
    requestAnimationFrame(step);
  }

  // -------------------------------------------------------------------------
  // The page.

  if (testMode || params.has('touch') || matchMedia('(pointer: coarse)').matches) root.classList.add('touch');
  updateMode();
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) releaseAll();
  });
  window.addEventListener('touchstart', () => {
    root.classList.add('touch');
    startAudio();
  }, {passive: true});
  window.addEventListener('pointerdown', startAudio);
  window.addEventListener('gamepadconnected', () => {
    padSeen = true;
  });
  new ResizeObserver(fit).observe(frame);
  window.addEventListener('resize', fit);
  fit();

  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    } else if (stage.webkitRequestFullscreen) {
      stage.webkitRequestFullscreen();
    }
  });
  let shotNumber = 0;
  $('screenshot').addEventListener('click', () => {
    if (!M) return;
    const ptr = M._velnox_png();
    const bytes = M.HEAPU8.slice(ptr, ptr + M._velnox_png_size());
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
    link.download = `velnox-${String(++shotNumber).padStart(3, '0')}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  $('mute').addEventListener('click', () => setMute(!audio.muted));
  $('again').addEventListener('click', () => {
    if (M && !running) run({});
  });
  for (const id of ['fullscreen', 'screenshot', 'mute']) {
    // The bar's buttons keep no focus, so that keys go on to the game.
    $(id).addEventListener('click', () => $(id).blur());
  }

  async function boot() {
    M = await createVelnox({page: host});
    measureRefresh();
    if (test) test.ready = true;
    else run({});
  }

  return {boot};
})();
