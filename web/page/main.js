// The page around the game: it puts the page's parts together, starts the
// game's module (velnox.js) and its runs, and gives the module the calls of
// `host` below (the browser host calls them through Module.page); the page
// calls the module's exported velnox_* functions. With ?test the test hook
// (test-hook.js) is loaded and the runs wait for the tests to start them.
import {
  DEFAULT_VOLUME, getVolume, installAudio, isMuted, onAudioStart, setMuted, setVolume, speaker, startAudio,
} from './audio.js';
import {installButtons, showEnded, showMuted} from './buttons.js';
import {M, setModule} from './game.js';
import {gameEnded, installKept, prepareRun, runEnded} from './kept-ui.js';
import {registerOffline} from './offline.js';
import {installGamepads} from './gamepad.js';
import {
  gesture, heldFlags, inputArrived, mode, onGesture, onMode, releaseAll, setMode, waitInput,
} from './input.js';
import {installKeys} from './keys.js';
import {installLayout} from './layout.js';
import {
  holdWhilePaused, installPause, isPaused, resumeIfPresent, runRequest, setRunning, setSkipWanted, skipIsWanted,
  togglePause,
} from './pause.js';
import {installPrefs, loadBindings} from './prefs.js';
import {installScreen, screenChanged} from './screen.js';
import {MUTE, SKIP_INTRO, VOLUME, loadFlag, loadNumber, storeFlag, storeSetting} from './settings.js';
import {measureRefresh, sleepUntil} from './timing.js';
import {installTouch} from './touch.js';

const params = new URLSearchParams(location.search);
const testMode = params.has('test');
const $ = (id) => document.getElementById(id);
const root = document.documentElement;

let running = false;  // a run (or a timing of delays) is going
let current = Promise.resolve();  // settles when the run going on has ended
let hook = null;      // the test hook's side, with ?test
let keyWaits = 0;     // the key waits of this run so far
let introSkippable = false;  // this run plays the intro
let answerLoading = false;   // the next run starts past the loading's key

// The intro lies between the loading's key wait and the next one: the skip
// button shows meanwhile.
function showSkip(on) {
  $('skip-intro').hidden = !on;
}

function skipIntro() {
  showSkip(false);
  setSkipWanted(true);
  resumeIfPresent();
  inputArrived();
}

// One run of the program: options.script (the --script text), clock (where
// the clock starts), trace (a frame trace for the test hook), skipIntro.
// Resolves to the exit status.
// The intro skipped by its button ends the run at its next wait; the run is
// started again past it, its loading's key given by the host (a script's
// own keys give it themselves), so that no key pressed in the intro is left
// for the waits after it.
async function run(options) {
  running = true;
  setRunning(true);
  let finish;
  current = new Promise((resolve) => { finish = resolve; });
  showEnded(false);
  let status = 2;
  try {
    for (;;) {
      keyWaits = 0;
      introSkippable = !options.skipIntro;
      prepareRun(options);
      status = await runOnce(options);
      showSkip(false);
      if (!skipIsWanted()) break;
      setSkipWanted(false);
      answerLoading = typeof options.script !== 'string';
      options = {...options, skipIntro: true};
    }
  } finally {
    running = false;
    setRunning(false);
    setSkipWanted(false);
    showSkip(false);
    setMode({keyWait: false});
    releaseAll();
    finish();
  }
  if (hook) hook.ended(status);
  screenChanged();
  showEnded(!options.watch);
  runEnded(options);
  return status;
}

// Ends the run going on (at its next read of the input); resolves once no
// run goes.
function stop() {
  if (running && M) {
    M._velnox_end_run();
    inputArrived();
  }
  return current;
}

async function runOnce(options) {
  let script = 0;
  if (typeof options.script === 'string') {
    const n = M.lengthBytesUTF8(options.script) + 1;
    script = M._malloc(n);
    M.stringToUTF8(options.script, script, n);
  }
  const hasClock = typeof options.clock === 'number';
  try {
    return await M.ccall('velnox_run', 'number', ['number', 'number', 'number', 'number', 'number', 'number'],
      [script, hasClock ? 1 : 0, hasClock ? options.clock : 0, options.trace ? 1 : 0, hook ? 1 : 0,
        options.skipIntro ? 1 : 0], {async: true});
  } finally {
    if (script) M._free(script);
  }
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
  screenChanged() {
    screenChanged();
    showScreenText();
  },
  runRequest,
  holdWhilePaused,
  loadingAnswered() {
    const answered = answerLoading;
    answerLoading = false;
    return answered;
  },
  flags() {
    setMode({play: true});
    return heldFlags();
  },
  keyWait(on) {
    setMode(on ? {keyWait: true, play: false} : {keyWait: false});
    if (on) ++keyWaits;
    showSkip(!on && introSkippable && keyWaits === 1);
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
  gameEnded,
};

// The text screen's lines, for a screen reader (a live region); the
// graphics screens' words are pictures.
let screenText = '';
function showScreenText() {
  const text = M._velnox_screen_graphics() ? '' : M.UTF8ToString(M._velnox_text_screen()).trimEnd();
  if (text === screenText) return;
  screenText = text;
  $('screen-text').textContent = text;
}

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
  loadBindings();
  measureRefresh();
  if (hook) hook.ready();
  await startPage();
}

// A player's run: the intro skipped when the setting says so.
function playerRun() {
  return {skipIntro: loadFlag(SKIP_INTRO) === true};
}

// The kept volume and mute, the slider and the sound's hint.
function installSound() {
  const slider = $('volume');
  setVolume(loadNumber(VOLUME, 0, 100) ?? DEFAULT_VOLUME);
  slider.value = String(getVolume());
  if (loadFlag(MUTE) === true) {
    setMuted(true);
    showMuted($('mute'));
  }
  slider.addEventListener('input', () => {
    setVolume(Number(slider.value));
    storeSetting(VOLUME, getVolume());
  });
  // The slider keeps no focus once set, so that keys go on to the game.
  slider.addEventListener('change', () => slider.blur());
  $('mute').addEventListener('click', () => storeFlag(MUTE, isMuted()));
  onAudioStart(() => root.classList.add('sound'));
}

installScreen($('screen'));
installLayout($('screen'), $('frame'));
installPause($('paused'));
installKeys($('name'));
installTouch();
installGamepads();
installAudio();
const startPage = installKept({run, stop, busy: () => running, playerRun, testMode});
registerOffline();
installButtons($('game-area'), () => {
  if (M && !running) run(playerRun());
});
installSound();
installPrefs();
$('skip-intro').addEventListener('click', (e) => {
  skipIntro();
  e.currentTarget.blur();
});
$('pause').addEventListener('click', (e) => {
  togglePause();
  e.currentTarget.blur();
});
// While paused, a touch or click on the game area goes on and is not the game's.
$('stage').addEventListener('pointerdown', (e) => {
  if (!isPaused()) return;
  e.preventDefault();
  e.stopPropagation();
  resumeIfPresent();
}, {capture: true});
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
