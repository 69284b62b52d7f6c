// The page around the game: it puts the page's parts together, starts the
// game's module (velnox.js) and its runs, and gives the module the calls of
// `host` below (the browser host calls them through Module.page); the page
// calls the module's exported velnox_* functions. With ?test the test hook
// (test-hook.js) is loaded and the runs wait for the tests to start them.
import {installAudio, speaker, startAudio} from './audio.js';
import {installButtons, showEnded} from './buttons.js';
import {M, setModule} from './game.js';
import {installGamepads} from './gamepad.js';
import {
  gesture, heldFlags, mode, onGesture, onMode, releaseAll, setMode, waitInput,
} from './input.js';
import {installKeys} from './keys.js';
import {installScreen, screenChanged} from './screen.js';
import {measureRefresh, sleepUntil} from './timing.js';
import {installTouch} from './touch.js';

const params = new URLSearchParams(location.search);
const testMode = params.has('test');
const $ = (id) => document.getElementById(id);
const root = document.documentElement;

let running = false;  // a run (or a timing of delays) is going
let hook = null;      // the test hook's side, with ?test

// One run of the program: options.script (the --script text), clock (where
// the clock starts), trace (a frame trace for the test hook), skipIntro.
// Resolves to the exit status.
async function run(options) {
  running = true;
  showEnded(false);
  let script = 0;
  if (typeof options.script === 'string') {
    const n = M.lengthBytesUTF8(options.script) + 1;
    script = M._malloc(n);
    M.stringToUTF8(options.script, script, n);
  }
  const hasClock = typeof options.clock === 'number';
  let status = 2;
  try {
    status = await M.ccall('velnox_run', 'number', ['number', 'number', 'number', 'number', 'number', 'number'],
      [script, hasClock ? 1 : 0, hasClock ? options.clock : 0, options.trace ? 1 : 0, hook ? 1 : 0,
        options.skipIntro ? 1 : 0], {async: true});
  } finally {
    if (script) M._free(script);
    running = false;
    setMode({keyWait: false});
    releaseAll();
  }
  if (hook) hook.ended(status);
  screenChanged();
  showEnded(true);
  return status;
}

// n delays of ms through the host's pacing: the real milliseconds they took.
function delays(n, ms) {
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
    setMode({play: true});
    return heldFlags();
  },
  keyWait(on) {
    setMode(on ? {keyWait: true, play: false} : {keyWait: false});
  },
  lineInput(on) {
    setMode({line: on});
  },
  keyRead(gameMs) {
    if (hook) hook.keyRead(gameMs);
  },
  shot() {
    if (hook) hook.shot();
  },
  trace(line) {
    if (hook) hook.trace(line);
  },
  error(text) {
    console.error(`velnox: ${text}`);
  },
};

// The page's classes for the mode: the touch buttons of play or of the
// waits stand out, the name field shows.
function showMode(m) {
  root.classList.toggle('playing', m.play);
  root.classList.toggle('waiting', !m.play);
  root.classList.toggle('line', m.line);
}

// Resolves once velnox.js (loaded by its own script element) has run.
function gameScript() {
  return new Promise((resolve, reject) => {
    if (window.createVelnox) {
      resolve();
      return;
    }
    const script = $('game');
    script.addEventListener('load', resolve);
    script.addEventListener('error', () => reject(new Error('velnox.js did not load')));
  });
}

async function boot() {
  if (testMode) {
    const {installTestHook} = await import('./test-hook.js');
    hook = installTestHook({run, delays, busy: () => running});
  }
  await gameScript();
  setModule(await window.createVelnox({page: host}));
  measureRefresh();
  if (hook) hook.ready();
  else run({});
}

installScreen($('screen'), $('frame'));
installKeys($('name'));
installTouch();
installGamepads();
installAudio();
installButtons($('stage'), () => {
  if (M && !running) run({});
});
onGesture(startAudio);
onMode(showMode);
showMode(mode);
// The touch buttons show on touch screens (or once a finger has touched the
// page), with ?touch, and in test mode.
if (testMode || params.has('touch') || matchMedia('(pointer: coarse)').matches) root.classList.add('touch');
window.addEventListener('pointerdown', (e) => {
  if (e.pointerType === 'touch') root.classList.add('touch');
  gesture();
});
window.addEventListener('blur', releaseAll);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseAll();
});
boot().catch((err) => console.error(`velnox: ${err.message}`));
