// The speaker in the audio thread. The page posts the speaker's changes
// stamped with the game's clock (milliseconds of the page's
// performance.now()) and, with them, a reading of the audio clock against
// the page's clock. Each change sounds at its game time plus a fixed latency,
// placed on its own sample, so tones keep their lengths exactly however the
// game's bursts fall; the mapping follows the readings by at most one sample
// a block, so their jitter never stretches a tone by more. The samples come
// from the desktop's own synthesiser (synth.wasm).
'use strict';

const LATENCY_MS = 30;
const RESYNC_MS = 25;  // a mapping this far off (a stall, the start) is set anew

class VelnoxSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.synth);
    this.synth = new WebAssembly.Instance(module, {}).exports;
    if (this.synth._initialize) this.synth._initialize();
    this.maxChanges = this.synth.velnox_synth_max_changes();
    this.pending = [];      // game time (ms), hz, ...
    this.offset = null;     // sample = ms * rate / 1000 + offset
    this.target = null;
    this.muted = false;
    this.samples = 0;
    this.nonzero = 0;
    this.blocks = 0;
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(m) {
    if (m.anchor) {
      // The audio clock's time (s) read at the page's time (ms).
      const [pageMs, audioS] = m.anchor;
      this.target = audioS * sampleRate - (pageMs - LATENCY_MS) * sampleRate / 1000;
      if (this.offset === null || Math.abs(this.target - this.offset) > RESYNC_MS * sampleRate / 1000) {
        this.offset = this.target;
      }
    }
    if (m.changes) for (let k = 0; k < m.changes.length; ++k) this.pending.push(m.changes[k]);
    if (m.mute !== undefined) this.muted = m.mute;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const n = out.length;
    if (this.offset !== null && this.target !== null) {
      this.offset += Math.max(-1, Math.min(1, this.target - this.offset));
    }
    const mem = this.synth.memory.buffer;
    const changes = new Float64Array(mem, this.synth.velnox_synth_changes(), 2 * this.maxChanges);
    let count = 0, used = 0, last = 0;
    if (this.offset !== null) {
      const rate = sampleRate / 1000;
      for (; used < this.pending.length && count < this.maxChanges; used += 2) {
        let at = this.pending[used] * rate + this.offset - currentFrame;
        if (at >= n) break;
        at = Math.max(last, at);  // a late change sounds at once, in order
        last = at;
        changes[2 * count] = at;
        changes[2 * count + 1] = this.pending[used + 1];
        ++count;
      }
      if (used > 0) this.pending.splice(0, used);
    }
    this.synth.velnox_synth_render(n, count);
    const samples = new Float32Array(mem, this.synth.velnox_synth_out(), n);
    for (let k = 0; k < n; ++k) {
      const v = this.muted ? 0 : samples[k];
      if (v > 1e-4 || v < -1e-4) ++this.nonzero;
      out[k] = v;
    }
    for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
    this.samples += n;
    if (++this.blocks % 8 === 0) this.port.postMessage({samples: this.samples, nonzero: this.nonzero});
    return true;
  }
}

registerProcessor('velnox-speaker', VelnoxSpeaker);
