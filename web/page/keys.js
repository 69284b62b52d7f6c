// The keyboard: SHIFT, CTRL and ALT are held flags; the other keys go into
// the game's keyboard buffer as the PC gives them. And the record holder's
// name field, which a phone's own keyboard types into.
import {M, keyChar, keyNamed} from './game.js';
import {
  ALT, CTRL, LEFT_SHIFT, RIGHT_SHIFT, addFlagSource, gesture, inputArrived, onMode, onRelease,
} from './input.js';

const HELD = {
  ShiftRight: RIGHT_SHIFT, ShiftLeft: LEFT_SHIFT, ControlLeft: CTRL, ControlRight: CTRL,
  AltLeft: ALT, AltRight: ALT,
};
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

const held = new Set();  // the codes of the held keys of HELD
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

function onKeyDown(e) {
  gesture();
  const code = e.code;
  if (code in HELD) {
    held.add(code);
    if (isAlt(code)) e.preventDefault();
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
  for (const code of held) f |= HELD[code];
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
