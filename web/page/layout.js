// The picture's size on the page: the largest 4:3 frame that fits, or, with
// whole-number scaling, the largest whole multiple of 320 x 240 display
// pixels that fits (as the window's scale), so that every pixel column is
// as wide as the next. Whole-number scaling is on by default where it keeps
// at least three quarters of the largest size; the player's setting (on or
// off) overrides that. Only the canvas's CSS size is set here: its pixels
// are the game's own, scaled crisp by the browser.
const BASE_W = 320, BASE_H = 240;
// The share of the largest size whole-number scaling must keep to be the default.
export const WHOLE_DEFAULT_SHARE = 0.75;

// The CSS size for a frame of frameW x frameH CSS pixels at dpr display
// pixels a CSS pixel; whole: true, false, or null for the default.
export function pictureSize(frameW, frameH, dpr, whole) {
  let w = Math.min(frameW, (frameH * BASE_W) / BASE_H);
  const largest = Math.max(1, Math.floor(w));
  const n = Math.floor(Math.min((frameW * dpr) / BASE_W, (frameH * dpr) / BASE_H));
  const wholeW = (n * BASE_W) / dpr;
  const useWhole = n >= 1 && (whole === true || (whole === null && wholeW >= WHOLE_DEFAULT_SHARE * w));
  if (useWhole) return {width: wholeW, height: (n * BASE_H) / dpr, scale: n, whole: true};
  w = largest;
  return {width: w, height: Math.max(1, Math.floor((w * BASE_H) / BASE_W)), scale: (w * dpr) / BASE_W, whole: false};
}

let canvas = null;
let frame = null;
let wholeSetting = null;
let current = null;

function fit() {
  const r = frame.getBoundingClientRect();
  current = pictureSize(r.width, r.height, window.devicePixelRatio || 1, wholeSetting);
  canvas.style.width = `${current.width}px`;
  canvas.style.height = `${current.height}px`;
}

// The size now, as pictureSize gives it.
export function layoutNow() {
  return current;
}

export function setWholeScale(on) {
  wholeSetting = on;
  if (canvas) fit();
}

export function installLayout(canvasElement, frameElement) {
  canvas = canvasElement;
  frame = frameElement;
  new ResizeObserver(fit).observe(frame);
  window.addEventListener('resize', fit);
  fit();
}
