// The speaker in the audio thread, at the player's volume. The page posts the speaker's changes
// stamped with the game's clock (milliseconds of the page's
// performance.now()) and, with them, a reading of the audio clock against
// the page's clock. Each change sounds at its game time plus a fixed latency,
// placed on its own sample, so tones keep their lengths exactly however the
// game's bursts fall; the mapping follows the readings by at most one sample
// a block, so their jitter never stretches a tone by more. The samples come
// from the desktop's own synthesiser (synth.wasm). A render quantum
// allocates nothing: the pending changes lie in one buffer, the views of the
// synthesiser's memory are kept, its counts go out in one reused object.
'use strict';

const LATENCY_MS = 30;
const RESYNC_MS = 25;  // a mapping this far off (a stall, the start) is set anew

// Room for this many pending changes at first; it grows when the page sends
// more at once (at a message, never in a render quantum).
const PENDING_START = 4096;

class VelnoxSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.synth);
    this.synth = new WebAssembly.Instance(module, {}).exports;
    if (this.synth._initialize) this.synth._initialize();
    this.maxChanges = this.synth.velnox_synth_max_changes();
    this.memory = null;
    // The pending changes, game time (ms) then hz, from head to tail.
    this.pending = new Float64Array(2 * PENDING_START);
    this.head = 0;
    this.tail = 0;
    this.offset = null;     // sample = ms * rate / 1000 + offset
    this.target = null;
    this.muted = false;
    this.samples = 0;
    this.nonzero = 0;
    this.blocks = 0;
    this.peak = 0;
    this.report = {samples: 0, nonzero: 0, peak: 0};
    this.port.onmessage = (e) => this.message(e.data);
  }

  // Views of the synthesiser's buffers for n samples, made anew only when
  // its memory has been replaced or the render quantum's size changes.
  views(n) {
    const mem = this.synth.memory.buffer;
    if (this.memory === mem && this.out.length === n) return;
    this.memory = mem;
    this.changes = new Float64Array(mem, this.synth.velnox_synth_changes(), 2 * this.maxChanges);
    this.out = new Float32Array(mem, this.synth.velnox_synth_out(), n);
  }

  // Appends the changes to the pending ones: moved to the front first, and
  // into a larger buffer when they do not fit.
  queue(changes) {
    const count = this.tail - this.head;
    if (this.tail + changes.length > this.pending.length) {
      let size = this.pending.length;
      while (size < count + changes.length) size *= 2;
      if (size === this.pending.length) {
        this.pending.copyWithin(0, this.head, this.tail);
      } else {
        const next = new Float64Array(size);
        next.set(this.pending.subarray(this.head, this.tail));
        this.pending = next;
      }
      this.head = 0;
      this.tail = count;
    }
    this.pending.set(changes, this.tail);
    this.tail += changes.length;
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
    if (m.changes) this.queue(m.changes);
    if (m.mute !== undefined) this.muted = m.mute;
    if (m.volume !== undefined) this.synth.velnox_synth_set_volume(m.volume);
    if (m.resetPeak) this.peak = 0;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const n = out.length;
    if (this.offset !== null && this.target !== null) {
      this.offset += Math.max(-1, Math.min(1, this.target - this.offset));
    }
    this.views(n);
    const changes = this.changes;
    const pending = this.pending;
    let count = 0, last = 0;
    if (this.offset !== null) {
      const rate = sampleRate / 1000;
      for (; this.head < this.tail && count < this.maxChanges; this.head += 2) {
        let at = pending[this.head] * rate + this.offset - currentFrame;
        if (at >= n) break;
        at = Math.max(last, at);  // a late change sounds at once, in order
        last = at;
        changes[2 * count] = at;
        changes[2 * count + 1] = pending[this.head + 1];
        ++count;
      }
      if (this.head === this.tail) this.head = this.tail = 0;
    }
    this.synth.velnox_synth_render(n, count);
    const samples = this.out;
    for (let k = 0; k < n; ++k) {
      const v = this.muted ? 0 : samples[k];
      if (v > 1e-4 || v < -1e-4) ++this.nonzero;
      const a = v < 0 ? -v : v;
      if (a > this.peak) this.peak = a;
      out[k] = v;
    }
    for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
    this.samples += n;
    if (++this.blocks % 8 === 0) {
      this.report.samples = this.samples;
      this.report.nonzero = this.nonzero;
      this.report.peak = this.peak;
      this.port.postMessage(this.report);
    }
    return true;
  }
}

registerProcessor('velnox-speaker', VelnoxSpeaker);
