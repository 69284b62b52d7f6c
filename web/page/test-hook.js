// The test hook, window.velnoxTest, loaded only with ?test. Through it the
// browser tests start runs (with a script, a clock, a frame trace, the intro
// skipped), time the host's pacing of delays, and read what the run gave:
// its exit status, a shot of the canvas and a key read at every read of a
// key code (and a shot at the end), the trace's lines, the shown screen, the
// pictures presented and the sound's counts. web/README.md describes each.
import {audioSettled, audioState, resetPeak} from './audio.js';
import {M} from './game.js';
import {mode} from './input.js';
import {layoutNow} from './layout.js';
import {isHeld, isPaused} from './pause.js';
import {canvasShot, presentCount} from './screen.js';
import {refreshMs} from './timing.js';

const HEIGHT = 200;

// page: run(options) -> Promise of the status, delays(n, ms) -> Promise of
// the real milliseconds, busy() -> whether a run or a timing is going.
// Returns what the page hands on to the hook as the run goes.
export function installTestHook(page) {
  let tracing = false;
  const notReady = () => Promise.reject(new Error('velnox: not ready, or a run is going'));
  const test = {
    ready: false, shots: [], keyReads: [], trace: [], traceTimes: [], status: null,
    start(options = {}) {
      if (!M || page.busy()) return notReady();
      test.shots = [];
      test.keyReads = [];
      test.trace = [];
      test.traceTimes = [];
      test.status = null;
      tracing = !!options.trace;
      return page.run(options);
    },
    // The shown screen as colour digits, a row after another.
    screen() {
      if (!M) return null;
      const ptr = M._velnox_screen_digits();
      const width = M._velnox_screen_width();
      return {width, height: HEIGHT, pixels: M.UTF8ToString(ptr, width * HEIGHT)};
    },
    // The pictures put on the canvas so far, and the display refresh the page
    // presents them by (measured at its start).
    presents: presentCount,
    refresh: refreshMs,
    audio: audioState,
    resetPeak,
    // Resolves once the audio's suspends and resumes asked so far are done.
    audioSettled,
    // Whether the game is paused, whether it sleeps in the pause, and
    // whether it waits for a key.
    paused: isPaused,
    held: isHeld,
    keyWait: () => mode.keyWait,
    // How many keys the page's inputs have put into the game's keyboard buffer.
    keysPushed: () => (M ? M._velnox_keys_pushed() : 0),
    // The picture's size on the page: {width, height, scale, whole}.
    layout: layoutNow,
    delays(n, ms) {
      if (!M || page.busy()) return notReady();
      return page.delays(n, ms);
    },
  };
  window.velnoxTest = test;
  return {
    ready() { test.ready = true; },
    keyRead(gameMs) { test.keyReads.push({gameMs, realMs: performance.now()}); },
    // A shot is what the canvas shows once the host's picture is on it.
    shot() { test.shots.push(canvasShot()); },
    trace(line) {
      if (!tracing) return;
      test.trace.push(line);
      test.traceTimes.push(performance.now());
    },
    ended(status) { test.status = status; },
  };
}
