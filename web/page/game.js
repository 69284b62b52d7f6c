// The game's module (velnox.js, built by emscripten) once it is loaded, and
// the calls on it that the page's parts share.

export let M = null;

export function setModule(module) {
  M = module;
}

// A key by the name the script's `key` item takes ('enter', 'ctrl-c', ...):
// 1 when it went into the keyboard buffer. These are plain calls of the
// exports, since they come while the game sleeps in a wait (a ccall then
// would take over the sleeping run's completion).
export function keyNamed(name) {
  if (!M) return 0;
  const n = M.lengthBytesUTF8(name) + 1;
  const ptr = M._malloc(n);
  M.stringToUTF8(name, ptr, n);
  const pushed = M._velnox_key_named(ptr);
  M._free(ptr);
  return pushed;
}

// A printable character as typed on a US keyboard.
export function keyChar(ch) {
  return M ? M._velnox_key_char(ch.charCodeAt(0)) : 0;
}
