// Gamepads in the standard mapping: the D-pad or the left stick move, the
// south or east button fires; at a wait Start or south is a key, west,
// north and the left shoulder are 1, 2 and 3; at the name Start is Enter.
// A key is given on the press (the edge), not while held. Start in play
// pauses; while paused any button goes on (and is not the game's).
import {keyChar, keyNamed} from './game.js';
import {ALT, LEFT_SHIFT, RIGHT_SHIFT, addFlagSource, inputArrived, mode, onWait, waiting} from './input.js';
import {isPaused, onPause, pause, resumeIfPresent} from './pause.js';

// The standard mapping's buttons.
export const BUTTON = {
  SOUTH: 0, EAST: 1, WEST: 2, NORTH: 3, LEFT_SHOULDER: 4, START: 9, DPAD_LEFT: 14, DPAD_RIGHT: 15,
};
const STICK_X = 0;         // the left stick's axis
const STICK_DEAD = 0.3;    // how far it must lean
const PRESSED_VALUE = 0.5; // an analogue button's value that counts as pressed
// How often the gamepads are looked at until one has been seen.
const LOOK_MS = 250;

// The keys of the waits, by button; at the name, Start alone (Enter).
const WAIT_KEYS = [
  [BUTTON.START, ' '], [BUTTON.SOUTH, ' '], [BUTTON.WEST, '1'], [BUTTON.NORTH, '2'],
  [BUTTON.LEFT_SHOULDER, '3'],
];

let previous = [];   // by pad index: the buttons pressed at the last look
let seen = false;    // a gamepad has been seen (then they are looked at often)
let looked = -1e9;   // when the gamepads were last looked at in play
let flags = 0;       // the flags at the last look
let timer = 0;

// Looks at the gamepads: gives the keys of the buttons just pressed, and
// returns the flags they hold.
function poll() {
  let pads = [];
  try {
    pads = navigator.getGamepads() || [];
  } catch {
    return 0;
  }
  let f = 0, pushed = false;
  for (const pad of pads) {
    if (!pad) continue;
    seen = true;
    const now = Array.from(pad.buttons || [], (b) => !!b && (b.pressed || b.value > PRESSED_VALUE));
    const was = previous[pad.index] || [];
    const edge = (button) => now[button] && !was[button];
    const x = pad.axes && pad.axes.length > STICK_X ? pad.axes[STICK_X] : 0;
    if (now[BUTTON.DPAD_LEFT] || x < -STICK_DEAD) f |= LEFT_SHIFT;
    if (now[BUTTON.DPAD_RIGHT] || x > STICK_DEAD) f |= RIGHT_SHIFT;
    if (now[BUTTON.SOUTH] || now[BUTTON.EAST]) f |= ALT;
    if (isPaused()) {
      if (now.some((b, k) => b && !was[k])) resumeIfPresent();
    } else if (mode.play) {
      if (edge(BUTTON.START)) pause();
    } else {
      if (mode.line) {
        if (edge(BUTTON.START)) pushed = keyNamed('enter') || pushed;
      } else {
        // One key for Start and south pressed at once.
        const given = new Set();
        for (const [button, ch] of WAIT_KEYS) {
          if (edge(button) && !given.has(ch)) {
            given.add(ch);
            pushed = keyChar(ch) || pushed;
          }
        }
      }
    }
    previous[pad.index] = now;
  }
  if (pushed) inputArrived();
  return f;
}

// At every read of the flags once a gamepad has been seen, else now and then.
function padFlags() {
  const now = performance.now();
  if (seen || now - looked > LOOK_MS) {
    looked = now;
    flags = poll();
  }
  return flags;
}

// While a key is awaited the page sleeps until an input event; gamepads,
// which have no events for their buttons, are looked at every animation
// frame once one has been seen, else four times a second.
function watch() {
  if (timer) return;
  const next = () => {
    timer = seen ? requestAnimationFrame(tick) : setTimeout(tick, LOOK_MS);
  };
  const tick = () => {
    timer = 0;
    if (!waiting() || isPaused()) return;
    poll();
    if (waiting()) next();
  };
  next();
}

// While paused, a pad once seen is looked at four times a second for the
// button that goes on; nothing else is scheduled.
let pausedTimer = 0;
function watchPaused(on) {
  clearTimeout(pausedTimer);
  pausedTimer = 0;
  if (on) {
    const tick = () => {
      pausedTimer = 0;
      if (!isPaused()) return;
      poll();
      if (isPaused()) pausedTimer = setTimeout(tick, LOOK_MS);
    };
    if (seen) pausedTimer = setTimeout(tick, LOOK_MS);
  } else if (waiting()) {
    watch();
  }
}

export function installGamepads() {
  if (!navigator.getGamepads) return;
  window.addEventListener('gamepadconnected', () => {
    seen = true;
  });
  addFlagSource(padFlags);
  onWait(watch);
  onPause(watchPaused);
}
