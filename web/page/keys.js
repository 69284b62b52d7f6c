// The keyboard: the keys bound to moving and firing (by default SHIFT and
// ALT) and CTRL are held flags; the other keys go into the game's keyboard
// buffer as the PC gives them. A bound key that is no modifier gives its
// flag alone in play and is a key as ever at a wait. And the record holder's
// name field, which a phone's own keyboard types into.
import {M, keyChar, keyNamed} from './game.js';
import {
  ALT, CTRL, LEFT_SHIFT, RIGHT_SHIFT, addFlagSource, gesture, inputArrived, mode, onMode, onRelease,
} from './input.js';
import {pauseKeyDown} from './pause.js';

// The modifiers: never a key of their own.
const MODIFIERS = new Set(['ShiftRight', 'ShiftLeft', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight']);
const DEFAULT_FLAGS = {ShiftLeft: LEFT_SHIFT, ShiftRight: RIGHT_SHIFT, AltLeft: ALT, AltRight: ALT};
// The flag each bound key holds; CTRL is the PC's own.
let bound = {...DEFAULT_FLAGS};
const CTRL_CODES = {ControlLeft: CTRL, ControlRight: CTRL};
const MOVE_FIRE = [LEFT_SHIFT, RIGHT_SHIFT, ALT];

// The keys of moving left, right and firing, as KeyboardEvent codes.
export function setFlagKeys(left, right, fire) {
  bound = {};
  for (const [codes, flag] of [[left, MOVE_FIRE[0]], [right, MOVE_FIRE[1]], [fire, MOVE_FIRE[2]]]) {
    for (const code of codes) bound[code] = flag;
  }
}

function flagOf(code) {
  return bound[code] || CTRL_CODES[code] || 0;
}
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
// Keys that stay the browser's.
const BROWSER = new Set(['F11', 'F12']);

const held = new Set();  // the codes of the held keys
let nameField = null;
let nameValue = '';      // what the game has been given of the name

function isAlt(code) {
  return code === 'AltLeft' || code === 'AltRight';
}

// The name of a key the game reads by name, or undefined.
function nameOf(e) {
  const name = NAMED[e.code];
  if (name) return name;
  return KEYPAD[e.code] && !e.getModifierState('NumLock') ? KEYPAD[e.code] : undefined;
}

function isPageControl(target) {
  return target !== nameField && (target instanceof HTMLInputElement || target instanceof HTMLSelectElement ||
    (target instanceof Element && target.closest('#settings') !== null));
}

function onKeyDown(e) {
  gesture();
  // The page's own fields and controls (the settings, the volume) keep their keys.
  if (isPageControl(e.target)) return;
  const code = e.code;
  held.add(code);
  if (pauseKeyDown(e)) return;
  const flag = flagOf(code);
  if (MODIFIERS.has(code) || (flag && mode.play)) {
    if (isAlt(code) || (flag && !MODIFIERS.has(code))) e.preventDefault();
    inputArrived();
    return;
  }
  if (!M || BROWSER.has(code)) return;
  // A focused button of the page's own takes its Enter and Space.
  if (e.target instanceof HTMLButtonElement && (code === 'Enter' || code === 'Space')) return;
  const name = nameOf(e);
  if (e.target === nameField) {
    // The field's own input gives the characters; Enter ends the name.
    if (name === 'enter') {
      e.preventDefault();
      keyNamed('enter');
      inputArrived();
    }
    return;
  }
  const ctrl = held.has('ControlLeft') || held.has('ControlRight') || e.ctrlKey;
  const leftAlt = held.has('AltLeft');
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
  held.delete(e.code);
  if (isAlt(e.code)) e.preventDefault();
}

function keyFlags() {
  let f = 0;
  for (const code of held) f |= flagOf(code);
  return f;
}

// Each change of the name field is typed into the game (backspaces, then
// the new characters), so that the field mirrors what has been typed.
function onNameInput() {
  const value = nameField.value.replace(/[^\x20-\x7e]/g, '');
  if (value !== nameField.value) nameField.value = value;
  let same = 0;
  while (same < value.length && same < nameValue.length && value[same] === nameValue[same]) ++same;
  for (let k = nameValue.length; k > same; --k) keyNamed('backspace');
  for (const ch of value.slice(same)) keyChar(ch);
  nameValue = value;
  inputArrived();
}

// The field is offered (focused) while the game reads the name.
let lineShown = false;
function onLine(mode) {
  if (mode.line === lineShown) return;
  lineShown = mode.line;
  nameField.value = '';
  nameValue = '';
  if (mode.line) nameField.focus({preventScroll: true});
  else nameField.blur();
}

export function installKeys(nameElement) {
  nameField = nameElement;
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  nameField.addEventListener('input', onNameInput);
  addFlagSource(keyFlags);
  onRelease(() => held.clear());
  onMode(onLine);
}
