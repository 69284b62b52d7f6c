// The picture: the canvas holds the shown screen's own pixels (320 x 200,
// or 640 x 200 for the text screen), shown at the size layout.js gives it,
// crisp. It is drawn at the animation frame after a change.
import {M} from './game.js';

const HEIGHT = 200;

let canvas = null;
let ctx2d = null;
let drawPending = false;
let firstPicture = false;
let image = null;
let image32 = null;
let shown = null;     // the colour numbers last put on the canvas
let shownLut = null;  // and the colours they were put in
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

// The smallest rectangle in which src differs from what was shown, as
// [x0, y0, x1, y1], or null when nothing differs.
function changedBox(src, w) {
  let x0 = w, x1 = -1, y0 = -1, y1 = -1;
  for (let y = 0; y < HEIGHT; ++y) {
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

// Only the rectangle that changed since the last picture is converted and
// put: the canvas then shows (and the compositor redraws) only that.
function draw() {
  drawPending = false;
  if (!M) return;
  const ptr = M._velnox_screen();
  const w = M._velnox_screen_width();
  const lut = palette(M._velnox_screen_graphics());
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
    box = changedBox(src, w);
    if (!box) return;
  }
  const [x0, y0, x1, y1] = box;
  for (let y = y0; y <= y1; ++y) {
    for (let k = y * w + x0, end = y * w + x1; k <= end; ++k) image32[k] = lut[src[k] & 3];
  }
  ctx2d.putImageData(image, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  if (!shown || shown.length !== src.length) shown = new Uint8Array(src.length);
  shown.set(src);
  shownLut = lut;
  if (!firstPicture) {
    firstPicture = true;
    performance.mark('velnox-first-picture');
  }
}

// The shown screen changed: it is drawn at the next animation frame.
export function screenChanged() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(draw);
}

export function installScreen(canvasElement) {
  canvas = canvasElement;
  // desynchronized: the canvas's pictures go to the display on their own,
  // without a commit of the page's compositor for each one (measured: a
  // fifth less of the renderer's CPU in play and in the intro). The pixels
  // and their crisp scaling are the same.
  ctx2d = canvas.getContext('2d', {alpha: false, desynchronized: true});
}
