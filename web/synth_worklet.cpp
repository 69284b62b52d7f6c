// The speaker's synthesis as a small WebAssembly module of its own, for the
// page's audio worklet: the same synthesiser as the desktop's sound, fed the
// changes of one render quantum at a time.
#include <emscripten.h>

#include <cstddef>

#include "hosts/shared/synth.h"

namespace {

constexpr std::size_t kMaxSamples = 1024;
constexpr std::size_t kMaxChanges = 4096;

pc::SpeakerSynth synth;
float out[kMaxSamples];
double in[2 * kMaxChanges];  // sample position, then hz, for each change
pc::SpeakerSynth::Change changes[kMaxChanges];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE float* velnox_synth_out() { return out; }
EMSCRIPTEN_KEEPALIVE double* velnox_synth_changes() { return in; }
EMSCRIPTEN_KEEPALIVE int velnox_synth_max_changes() { return static_cast<int>(kMaxChanges); }
// The player's volume, 0 (silence) to 100; a change glides, as on the desktop.
EMSCRIPTEN_KEEPALIVE void velnox_synth_set_volume(int volume) { synth.set_volume(volume); }

// Renders n samples into the output buffer from the count changes written
// into the changes buffer (sorted, each within 0..n).
EMSCRIPTEN_KEEPALIVE void velnox_synth_render(int n, int count) {
  const std::size_t samples = n < 0 ? 0
                              : static_cast<std::size_t>(n) > kMaxSamples
                                  ? kMaxSamples
                                  : static_cast<std::size_t>(n);
  const std::size_t used = count < 0 ? 0
                           : static_cast<std::size_t>(count) > kMaxChanges
                               ? kMaxChanges
                               : static_cast<std::size_t>(count);
  for (std::size_t k = 0; k < used; ++k) {
    changes[k] = {in[2 * k], static_cast<unsigned>(in[2 * k + 1])};
  }
  synth.render(out, samples, {changes, used});
}

}  // extern "C"
