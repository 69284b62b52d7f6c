// What the page's inputs (keys, touch buttons, gamepads) share: the game's
// mode as the host tells it, the held flags they add up to (the BIOS flag
// byte's bits), the wakening of a key wait, and the first gesture, which
// browsers ask for before they make a sound.

// The held flags' bits.
export const RIGHT_SHIFT = 1;
export const LEFT_SHIFT = 2;
export const CTRL = 4;
export const ALT = 8;

// play: the game reads its flags (in play, not at a wait); keyWait: it
// waits for a key; line: it reads a line (the record holder's name).
export const mode = {play: false, keyWait: false, line: false};
const modeListeners = [];

// f(mode) after every change of the mode.
export function onMode(f) {
  modeListeners.push(f);
}

export function setMode(changes) {
  let changed = false;
  for (const [k, v] of Object.entries(changes)) {
    if (mode[k] !== v) {
      mode[k] = v;
      changed = true;
    }
  }
  if (changed) for (const f of modeListeners) f(mode);
}

// Each input's held flags, ORed at every read of the flags.
const flagSources = [];

export function addFlagSource(f) {
  flagSources.push(f);
}

export function heldFlags() {
  let f = 0;
  for (const source of flagSources) f |= source();
  return f;
}

// Lets go of everything held (the page lost the focus, a run ended).
const releasers = [];

export function onRelease(f) {
  releasers.push(f);
}

export function releaseAll() {
  for (const f of releasers) f();
}

// A key read that found the buffer empty sleeps until some input arrives.
let waiters = [];
const waitListeners = [];

// f() whenever a key read begins to sleep (for inputs without events).
export function onWait(f) {
  waitListeners.push(f);
}

export function waitInput() {
  return new Promise((resolve) => {
    waiters.push(resolve);
    for (const f of waitListeners) f();
  });
}

export function waiting() {
  return waiters.length > 0;
}

// Something was put in: a sleeping key read looks again.
export function inputArrived() {
  const w = waiters;
  waiters = [];
  for (const resolve of w) resolve();
}

const gestureListeners = [];

// f() at every key, touch or click, inside the event's own handler.
export function onGesture(f) {
  gestureListeners.push(f);
}

export function gesture() {
  for (const f of gestureListeners) f();
}
