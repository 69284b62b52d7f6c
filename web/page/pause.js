// The pause: the Pause key anywhere, the pause key of the bindings (P) in
// play only, the pause buttons, a gamepad's Start in play, and the page
// hidden or losing the focus pause the run; the game stops at its next wait
// (the host asks runRequest() there and sleeps in holdWhilePaused()). The
// next key, touch or click on the game, or gamepad button, with the page
// focused and shown, goes on; it is not given to the game. While paused
// nothing is scheduled (but a look at the gamepads four times a second once
// one has been seen), and the audio is suspended.
import {mode} from './input.js';

let paused = false;
let running = false;  // a run is going: only then is there anything to pause
let pauseCodes = new Set(['KeyP']);  // the key-pause binding's codes, in play
let holders = [];
const listeners = [];
// Keys that stay the browser's, and do not end a pause.
const BROWSER = new Set(['F11', 'F12']);

// f(on) at every pause (true) and its end (false).
export function onPause(f) {
  listeners.push(f);
}

export function isPaused() {
  return paused;
}

function tell() {
  for (const f of listeners) f(paused);
}

export function pause() {
  if (paused || !running) return;
  paused = true;
  tell();
}

// The page must be shown and focused for a pause to end.
function present() {
  return !document.hidden && document.hasFocus();
}

export function resume() {
  if (!paused) return;
  paused = false;
  const h = holders;
  holders = [];
  for (const resolve of h) resolve();
  tell();
}

// A key, touch or button that would end the pause now, if there is one.
export function resumeIfPresent() {
  if (paused && present()) resume();
}

export function togglePause() {
  if (paused) resumeIfPresent();
  else pause();
}

// A run starts (true) or ends: a run that has ended is not paused.
export function setRunning(on) {
  running = on;
  if (!on) resume();
}

export function setPauseCodes(codes) {
  pauseCodes = new Set(codes);
}

// The keyboard's part: true when the key was the pause's (it pauses, or it
// ends a pause) and goes no further. A held key's repeats never pause again.
export function pauseKeyDown(e) {
  if (paused) {
    if (BROWSER.has(e.code)) return true;
    e.preventDefault();
    if (!e.repeat) resumeIfPresent();
    return true;
  }
  if (e.code === 'Pause' || (mode.play && pauseCodes.has(e.code))) {
    e.preventDefault();
    if (!e.repeat) pause();
    return running;
  }
  return false;
}

// For the host: 1 while paused, 2 when the intro is to be skipped, else 0.
let skipWanted = false;
export function runRequest() {
  if (skipWanted) return 2;
  return paused ? 1 : 0;
}

// Whether the game sleeps in the pause (the host has reached its wait).
export function isHeld() {
  return holders.length > 0;
}

export function holdWhilePaused() {
  if (!paused) return Promise.resolve();
  return new Promise((resolve) => holders.push(resolve));
}

export function setSkipWanted(on) {
  skipWanted = on;
}

export function skipIsWanted() {
  return skipWanted;
}

export function installPause(overlay) {
  onPause((on) => {
    overlay.hidden = !on;
    document.documentElement.classList.toggle('paused', on);
  });
  // Looking away pauses.
  window.addEventListener('blur', pause);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) pause();
  });
}
