// The settings panel: the keys of moving left and right, firing and
// pausing (key names as the desktop's settings file takes them, checked by
// the host's own bindings: unknown names and one key for two actions are
// refused with the message, and the keys in force stay), skipping the intro
// always, and whole-number scaling. What is saved is kept (settings.js) and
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

function withStrings(values, f) {
  const ptrs = values.map((v) => {
    const n = M.lengthBytesUTF8(v) + 1;
    const p = M._malloc(n);
    M.stringToUTF8(v, p, n);
    return p;
  });
  try {
    return f(ptrs);
  } finally {
    for (const p of ptrs) M._free(p);
  }
}

// Puts these bindings in force (values in KEY_SETTINGS' order): '' when
// they are good, else why not (and nothing changes).
export function applyBindings(values) {
  if (!M) return 'the game is not loaded yet';
  const message = withStrings(values, (p) => M.UTF8ToString(M._velnox_check_bindings(p[0], p[1], p[2], p[3])));
  if (message) return message;
  const codes = [0, 1, 2, 3].map((a) => M.UTF8ToString(M._velnox_binding_codes(a)).split(' ').filter(Boolean));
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
    console.warn(`velnox: the kept keys are not used (${problem}); the default keys stand`);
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
