// The sound: the speaker's changes go to an audio worklet (speaker-worklet.js,
// which renders them with synth.wasm), stamped with the game's clock. The
// audio starts at the first gesture, as browsers ask.
import {mode, onMode} from './input.js';
import {isPaused, onPause} from './pause.js';

// While a key is awaited and the speaker stays off, the audio is suspended
// after this long (its last sound has died away by then), so that the page
// sleeps entirely; the next change of the speaker resumes it.
const IDLE_MS = 1500;

let ctx = null;
let node = null;
let starting = false;
let muted = false;
// The player's volume, 0 (silence, as mute) to 100; the synthesiser's default.
export const DEFAULT_VOLUME = 70;
let volume = DEFAULT_VOLUME;
let idleTimer = 0;
// The worklet's counts of samples played and of those not silent, and the
// largest sample since the test hook last asked for it anew.
const counts = {samples: 0, nonzero: 0, peak: 0};
const startListeners = [];

// The suspends and resumes of the context, each asked once the one before
// has taken effect and only if it is still wanted then: a suspend asked
// while a resume is on its way would find the context not yet running,
// settle at once, and be overtaken by the resume.
let lastChange = Promise.resolve();
function change(act) {
  lastChange = lastChange.then(act).catch(() => {});
}

// Resolves once the suspends and resumes asked so far have taken effect.
export function audioSettled() {
  return lastChange;
}

function resume() {
  if (ctx) change(() => (ctx.state === 'suspended' && !isPaused() ? ctx.resume() : undefined));
}

// f() once the audio has started (the first key or touch).
export function onAudioStart(f) {
  startListeners.push(f);
}

// Starts the audio (at the first gesture), or resumes it.
export function startAudio() {
  if (starting) {
    resume();
    return;
  }
  starting = true;
  if (!window.AudioContext || !window.AudioWorkletNode) return;
  try {
    ctx = new AudioContext({sampleRate: 48000, latencyHint: 'interactive'});
  } catch {
    ctx = new AudioContext();
  }
  Promise.all([fetch('synth.wasm').then((r) => r.arrayBuffer()), ctx.audioWorklet.addModule('speaker-worklet.js')])
    .then(([synth]) => {
      node = new AudioWorkletNode(ctx, 'velnox-speaker',
        {numberOfInputs: 0, outputChannelCount: [1], processorOptions: {synth}});
      node.port.onmessage = (e) => {
        counts.samples = e.data.samples;
        counts.nonzero = e.data.nonzero;
        counts.peak = e.data.peak;
      };
      node.port.postMessage({mute: muted, volume});
      node.connect(ctx.destination);
      resume();
      for (const f of startListeners) f();
    })
    .catch((err) => console.warn('velnox: no sound:', err && err.message));
}

function idle(on) {
  clearTimeout(idleTimer);
  idleTimer = 0;
  if (on && node) {
    idleTimer = setTimeout(() => {
      idleTimer = 0;
      change(() => (mode.keyWait && ctx.state === 'running' ? ctx.suspend() : undefined));
    }, IDLE_MS);
  }
}

// The speaker's changes since the last: pairs of game time (ms) and hz.
export function speaker(view) {
  if (!node) return;
  idle(false);
  resume();
  const changes = Float64Array.from(view);
  node.port.postMessage({changes, anchor: [performance.now(), ctx.currentTime]}, [changes.buffer]);
}

export function isMuted() {
  return muted;
}

export function setMuted(on) {
  muted = on;
  if (node) node.port.postMessage({mute: on});
}

export function getVolume() {
  return volume;
}

export function setVolume(v) {
  volume = Math.max(0, Math.min(100, Math.round(v)));
  if (node) node.port.postMessage({volume});
}

// The peak is measured anew from now (for the test hook).
export function resetPeak() {
  counts.peak = 0;
  if (node) node.port.postMessage({resetPeak: true});
}

// Whether the audio runs, and the worklet's counts (they lag it by a few
// render quanta).
export function audioState() {
  return {running: !!node && ctx.state === 'running', samples: counts.samples, nonzero: counts.nonzero,
    peak: counts.peak};
}

let keyWaitSeen = false;
export function installAudio() {
  onMode((m) => {
    if (m.keyWait === keyWaitSeen) return;
    keyWaitSeen = m.keyWait;
    idle(m.keyWait);
  });
  // Paused, the audio is suspended; it runs again with the game.
  onPause((on) => {
    if (!ctx) return;
    if (on) {
      // Even while not running yet: the key that paused may have asked for
      // a resume (as every key does) that has not taken effect.
      idle(false);
      change(() => ctx.suspend());
    } else {
      resume();
      idle(mode.keyWait);
    }
  });
}
