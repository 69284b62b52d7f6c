// The page's side of the game's pacing: the waits yield here until the game's
// clock is due, and the display's refresh, measured at the start, tells the
// host how far the game may run ahead of real time.
import {M} from './game.js';

// A MessageChannel tick: a yield of less than a millisecond, which
// setTimeout would round up.
const channel = new MessageChannel();
const ticks = [];
channel.port1.onmessage = () => {
  const resolve = ticks.shift();
  if (resolve) resolve();
};

// Resolves when performance.now() reaches t.
export function sleepUntil(t) {
  return new Promise((resolve) => {
    const d = t - performance.now();
    if (d > 1) {
      setTimeout(resolve, d);
    } else {
      ticks.push(resolve);
      channel.port2.postMessage(0);
    }
  });
}

const FRAMES = 12;
let refresh = 1000 / 60;

// The display's refresh period in ms, once measured (a 60 Hz one until then).
export function refreshMs() {
  return refresh;
}

// The median gap of a few animation frames, handed to the host.
export function measureRefresh() {
  const times = [];
  const step = (t) => {
    times.push(t);
    if (times.length < FRAMES) {
      requestAnimationFrame(step);
      return;
    }
    const gaps = times.slice(1).map((v, k) => v - times[k]).sort((a, b) => a - b);
    const median = gaps[gaps.length >> 1];
    if (median > 2 && median < 100) refresh = median;
    M._velnox_set_refresh(median);
  };
  requestAnimationFrame(step);
}
