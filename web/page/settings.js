// The page's settings, kept in localStorage under the names and in the
// values of the desktop's settings file ("volume" = "70", "mute" = "yes",
// "key-fire" = "lalt ralt"...), each under "velnox:" and its name, so that a
// page and a window keep the same. A storage the browser refuses (private
// modes, a full quota) keeps nothing, and the page goes on with its defaults.
const PREFIX = 'velnox:';

export const VOLUME = 'volume';
export const MUTE = 'mute';
export const SKIP_INTRO = 'skip-intro';
export const WHOLE_SCALE = 'whole-scale';
// The actions' settings, in the order the host's bindings take them.
export const KEY_SETTINGS = ['key-left', 'key-right', 'key-fire', 'key-pause'];
export const KEY_DEFAULTS = ['lshift', 'rshift', 'lalt ralt', 'p'];

const YES = new Set(['yes', 'true', 'on', '1']);
const NO = new Set(['no', 'false', 'off', '0']);

export function loadSetting(name) {
  try {
    return localStorage.getItem(PREFIX + name);
  } catch {
    return null;
  }
}

// null forgets the setting (its default stands).
export function storeSetting(name, value) {
  try {
    if (value === null) localStorage.removeItem(PREFIX + name);
    else localStorage.setItem(PREFIX + name, String(value));
  } catch { /* not kept */ }
}

// A yes-or-no setting: true, false, or null when unset or not one.
export function loadFlag(name) {
  const v = (loadSetting(name) || '').trim().toLowerCase();
  if (YES.has(v)) return true;
  if (NO.has(v)) return false;
  return null;
}

export function storeFlag(name, on) {
  storeSetting(name, on ? 'yes' : 'no');
}

// A whole number within lo..hi, or null.
export function loadNumber(name, lo, hi) {
  const v = (loadSetting(name) || '').trim();
  if (!/^[0-9]+$/.test(v)) return null;
  const n = Number(v);
  return n >= lo && n <= hi ? n : null;
}
