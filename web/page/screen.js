// The picture: the canvas holds the game's picture at its own size (320 x
// 200, or 640 x 200 for the text screen), shown at the CSS size layout.js
// gives it, crisp. It is presented only when the game's picture changed (the
// host says so at a yield), at most once a display refresh, and only the
// changed rectangle is put: nothing runs while nothing changes.
import {M} from './game.js';
import {refreshMs} from './timing.js';

const HEIGHT = 200;

let canvas = null;
let ctx2d = null;
let firstPicture = false;
let image = null;
let image32 = null;
let shown = null;     // the colour numbers last put on the canvas
let shownLut = null;  // and the colours they were put in
let changed = false;  // the host has a picture the canvas does not show yet
let timer = 0;        // a present put off to the next refresh
let lastPresent = -Infinity;
let presents = 0;     // pictures put on the canvas
const palettes = new Map();

// The colours of the graphics screen (four) or the text screen (two) as
// canvas pixels, kept once read.
function palette(graphics) {
  let lut = palettes.get(graphics);
  if (lut) return lut;
  const ptr = M._velnox_palette(graphics);
  const n = graphics ? 4 : 2;
  lut = new Uint32Array(4);
  for (let c = 0; c < 4; ++c) {
    const k = ptr + 3 * (c < n ? c : 0);
    const [r, g, b] = [M.HEAPU8[k], M.HEAPU8[k + 1], M.HEAPU8[k + 2]];
    lut[c] = (0xFF000000 | (b << 16) | (g << 8) | r) >>> 0;
  }
  palettes.set(graphics, lut);
  return lut;
}

// The smallest rectangle within rows y0..y1 in which src differs from what
// was shown, as [x0, y0, x1, y1], or null when nothing differs.
function changedBox(src, w, top, bottom) {
  let x0 = w, x1 = -1, y0 = -1, y1 = -1;
  for (let y = top; y <= bottom; ++y) {
    const row = y * w;
    let a = 0;
    while (a < w && src[row + a] === shown[row + a]) ++a;
    if (a === w) continue;
    let b = w - 1;
    while (src[row + b] === shown[row + b]) --b;
    if (y0 < 0) y0 = y;
    y1 = y;
    if (a < x0) x0 = a;
    if (b > x1) x1 = b;
  }
  return y0 < 0 ? null : [x0, y0, x1, y1];
}

// Puts what changed in the host's picture on the canvas. The canvas is
// desynchronized and drawn outside animation frames: its pictures go to the
// display on their own, and the page's compositor does not run a frame for
// each one (measured: about half the renderer's CPU of drawing at animation
// frames).
function present() {
  timer = 0;
  if (!M || !changed) return;
  changed = false;
  const rows = M._velnox_frame_rows();
  if (rows < 0) return;
  const ptr = M._velnox_frame();
  const w = M._velnox_frame_width();
  const lut = palette(M._velnox_frame_graphics());
  if (canvas.width !== w || canvas.height !== HEIGHT) {
    canvas.width = w;
    canvas.height = HEIGHT;
    image = null;
  }
  if (!image) {
    image = ctx2d.createImageData(w, HEIGHT);
    image32 = new Uint32Array(image.data.buffer);
    shown = null;
  }
  const src = M.HEAPU8.subarray(ptr, ptr + w * HEIGHT);
  let box = [0, 0, w - 1, HEIGHT - 1];
  if (shown && shownLut === lut) {
    box = changedBox(src, w, rows >> 8, rows & 255);
    if (!box) return;
  } else {
    shown = new Uint8Array(src.length);
  }
  const [x0, y0, x1, y1] = box;
  for (let y = y0; y <= y1; ++y) {
    for (let k = y * w + x0, end = y * w + x1; k <= end; ++k) image32[k] = lut[src[k] & 3];
  }
  ctx2d.putImageData(image, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  shown.set(src.subarray(y0 * w, (y1 + 1) * w), y0 * w);
  shownLut = lut;
  lastPresent = performance.now();
  ++presents;
  if (!firstPicture) {
    firstPicture = true;
    performance.mark('velnox-first-picture');
  }
}

// The host's picture changed: it is presented now, or a display refresh
// after the last present if that was sooner (a hidden page presents when it
// shows again).
export function screenChanged() {
  changed = true;
  if (timer || document.hidden) return;
  const due = lastPresent + refreshMs();
  const now = performance.now();
  if (now >= due) present();
  else timer = setTimeout(present, Math.ceil(due - now));
}

// The test hook's shot: the canvas as it shows the host's picture now, as a
// shot ({width, height, pixels}: a colour digit a pixel, row after row).
export function canvasShot() {
  clearTimeout(timer);
  present();
  const w = canvas.width, h = canvas.height;
  const rgba = new Uint32Array(ctx2d.getImageData(0, 0, w, h).data.buffer);
  const digits = new Map();
  palette(M._velnox_frame_graphics()).forEach((c, k) => {
    if (!digits.has(c)) digits.set(c, 48 + k);
  });
  const out = new Uint8Array(w * h);
  for (let k = 0; k < out.length; ++k) out[k] = digits.get(rgba[k]) ?? 63;  // '?': no colour of the game
  return {width: w, height: h, pixels: new TextDecoder().decode(out)};
}

// The pictures put on the canvas so far.
export function presentCount() {
  return presents;
}

export function installScreen(canvasElement) {
  canvas = canvasElement;
  ctx2d = canvas.getContext('2d', {alpha: false, desynchronized: true});
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && changed) screenChanged();
  });
}
