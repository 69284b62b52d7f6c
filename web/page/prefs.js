// The settings panel: the keys of moving left and right, firing and
// pausing (key names as the desktop's settings file takes them, looked up in
// the hosts' own table of key names, and checked by the window's rules:
// unknown names, one key for two actions, the hosts' own keys F9 to F12 and
// Pause for anything but pausing are refused with the reason, and the keys
// in force stay), skipping the intro always, and whole-number scaling. What is saved is kept (settings.js) and
// put in force at the next load too. Opening the panel pauses the game.
import {M} from './game.js';
import {setFlagKeys} from './keys.js';
import {layoutNow, setWholeScale} from './layout.js';
import {pause, setPauseCodes} from './pause.js';
import {
  KEY_DEFAULTS, KEY_SETTINGS, SKIP_INTRO, WHOLE_SCALE, loadFlag, loadSetting, storeFlag, storeSetting,
} from './settings.js';

const $ = (id) => document.getElementById(id);
let inForce = KEY_DEFAULTS.slice();  // the values of the bindings in force
let defaultHint = '';

// The hosts' own keys (the volume, fullscreen and screenshot keys).
const HOST_KEYS = new Set(['F9', 'F10', 'F11', 'F12']);
const PAUSE_ACTION = 3;

function codeOf(name) {
  const n = M.lengthBytesUTF8(name) + 1;
  const p = M._malloc(n);
  M.stringToUTF8(name, p, n);
  const code = M.UTF8ToString(M._velnox_key_code(p));
  M._free(p);
  return code;
}

// The actions' KeyboardEvent codes from their settings' values (in
// KEY_SETTINGS' order), or {problem}.
function bindingCodes(values) {
  const codes = [];
  const owner = new Map();  // code -> the action it is bound to
  for (const [a, value] of values.entries()) {
    const setting = KEY_SETTINGS[a];
    const names = value.split(/[ \t]+/).filter(Boolean);
    if (names.length === 0) return {problem: `${setting}: nenhuma tecla`};
    const mine = [];
    for (const name of names) {
      const code = codeOf(name);
      if (!code) return {problem: `${setting}: '${name.slice(0, 32)}' não é o nome de uma tecla`};
      if (HOST_KEYS.has(code)) return {problem: `${setting}: '${name}' é uma tecla da própria página`};
      if (code === 'Pause' && a !== PAUSE_ACTION) return {problem: `${setting}: 'pause' é a tecla de pausa`};
      const other = owner.get(code);
      if (other !== undefined && other !== a) {
        return {problem: `'${name}' está em ${KEY_SETTINGS[other]} e em ${setting}`};
      }
      owner.set(code, a);
      if (!mine.includes(code)) mine.push(code);
    }
    codes.push(mine);
  }
  return {codes};
}

// Puts these bindings in force (values in KEY_SETTINGS' order): '' when
// they are good, else why not (and nothing changes).
export function applyBindings(values) {
  if (!M) return 'o jogo ainda não carregou';
  const {codes, problem} = bindingCodes(values);
  if (problem) return problem;
  setFlagKeys(codes[0], codes[1], codes[2]);
  setPauseCodes(codes[3]);
  inForce = values.slice();
  showHint();
  return '';
}

// The bar's hint names the keys in force.
function showHint() {
  const hint = $('hint');
  if (!defaultHint) defaultHint = hint.textContent;
  const same = inForce.every((v, k) => v === KEY_DEFAULTS[k]);
  hint.textContent = same ? defaultHint
    : `${inForce[1]} / ${inForce[0]} move, ${inForce[2]} atira, ${inForce[3]} pausa. ` +
      defaultHint.slice(defaultHint.indexOf('Gamepad'));
}

function message(text, good) {
  const m = $('settings-message');
  m.textContent = text;
  m.classList.toggle('good', good);
}

// The kept bindings, once the game's module is loaded; kept ones that are
// no longer good leave the default keys.
export function loadBindings() {
  const values = KEY_SETTINGS.map((name, k) => (loadSetting(name) || '').trim() || KEY_DEFAULTS[k]);
  const problem = applyBindings(values);
  if (problem) {
    console.warn(`velnox: kept keys not used (${problem}); the default keys stand`);
    applyBindings(KEY_DEFAULTS);
    message(`As teclas guardadas não valem (${problem}): as teclas padrão continuam.`, false);
  }
}

export function openSettings(open) {
  const panel = $('settings');
  panel.hidden = !open;
  $('open-settings').setAttribute('aria-expanded', String(open));
  if (!open) {
    // The keys go to the game again.
    if (panel.contains(document.activeElement)) document.activeElement.blur();
    return;
  }
  pause();
  KEY_SETTINGS.forEach((name, k) => { $(name).value = inForce[k]; });
  $('skip-intro-setting').checked = loadFlag(SKIP_INTRO) === true;
  const whole = loadFlag(WHOLE_SCALE);
  $('whole-scale').checked = whole === null ? !!(layoutNow() && layoutNow().whole) : whole;
  $('key-left').focus({preventScroll: true});
}

export function installPrefs() {
  setWholeScale(loadFlag(WHOLE_SCALE));
  const panel = $('settings');
  panel.addEventListener('submit', (e) => {
    e.preventDefault();
    const values = KEY_SETTINGS.map((name, k) => $(name).value.trim() || KEY_DEFAULTS[k]);
    const problem = applyBindings(values);
    if (problem) {
      message(`Recusado: ${problem}. As teclas de antes continuam.`, false);
      return;
    }
    KEY_SETTINGS.forEach((name, k) => storeSetting(name, values[k] === KEY_DEFAULTS[k] ? null : values[k]));
    message('Teclas salvas.', true);
  });
  $('default-keys').addEventListener('click', () => {
    KEY_SETTINGS.forEach((name, k) => { $(name).value = KEY_DEFAULTS[k]; });
  });
  $('skip-intro-setting').addEventListener('change', (e) => storeFlag(SKIP_INTRO, e.target.checked));
  $('whole-scale').addEventListener('change', (e) => {
    storeFlag(WHOLE_SCALE, e.target.checked);
    setWholeScale(e.target.checked);
  });
  $('open-settings').addEventListener('click', () => openSettings(panel.hidden));
  $('close-settings').addEventListener('click', () => openSettings(false));
  panel.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') openSettings(false);
  });
}
