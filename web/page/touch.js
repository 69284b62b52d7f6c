// The touch buttons, through Pointer Events (fingers, the mouse and pens
// alike): each is held while any pointer holds it, several at once. The
// moving and fire buttons are held flags; the others are keys for the waits,
// but the pause button, which pauses. While paused a touch on any of them
// goes on and is not the game's (the page takes it first: main.js).
import {keyChar} from './game.js';
import {ALT, LEFT_SHIFT, RIGHT_SHIFT, addFlagSource, gesture, inputArrived, mode, onRelease} from './input.js';
import {pause} from './pause.js';

const FLAGS = {'touch-left': LEFT_SHIFT, 'touch-right': RIGHT_SHIFT, 'touch-fire': ALT};
const KEYS = {'touch-key': ' ', 'touch-1': '1', 'touch-2': '2', 'touch-3': '3'};

const holders = new Map();  // pointer id -> the button it holds
function holdCount(button) {
  let n = 0;
  for (const b of holders.values()) if (b === button) ++n;
  return n;
}

function press(button, e) {
  gesture();
  holders.set(e.pointerId, button);
  button.classList.add('held');
  // Keys only outside play, so that a stray tap is not kept for the next wait.
  if (button.id in KEYS && !mode.play) keyChar(KEYS[button.id]);
  inputArrived();
}

function release(pointerId) {
  const button = holders.get(pointerId);
  if (button === undefined) return;
  holders.delete(pointerId);
  if (holdCount(button) === 0) button.classList.remove('held');
}

function touchFlags() {
  let f = 0;
  for (const button of holders.values()) f |= FLAGS[button.id] || 0;
  return f;
}

export function installTouch() {
  for (const id of [...Object.keys(FLAGS), ...Object.keys(KEYS)]) {
    const button = document.getElementById(id);
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      // The button keeps the pointer until it is lifted, even when it slides off.
      try {
        button.setPointerCapture(e.pointerId);
      } catch { /* a pointer already gone */ }
      press(button, e);
    });
    const up = (e) => release(e.pointerId);
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  const pauseButton = document.getElementById('touch-pause');
  pauseButton.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    gesture();
    pause();
  });
  pauseButton.addEventListener('contextmenu', (e) => e.preventDefault());
  addFlagSource(touchFlags);
  onRelease(() => {
    for (const pointerId of [...holders.keys()]) release(pointerId);
  });
}
