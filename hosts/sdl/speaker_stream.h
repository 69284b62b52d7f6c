// The speaker behind a sound device: the game thread stamps each change on
// the monotonic clock, and the device's callback renders it at its own
// sample a fixed latency later, so that tones keep their lengths exactly
// (a 1 ms beep is 48 samples) however the callbacks are timed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "hosts/shared/synth.h"

namespace pc {

class SpeakerStream {
 public:
  // Changes sound this long after they were made: more than one callback's
  // worth, so every change of a block is known when the block is rendered.
  static constexpr int64_t kLatencyNs = 15'000'000;
  // The stream's clock follows the callbacks by at most one sample per
  // callback, so that their jitter never stretches a tone by more than that.
  // A callback this far behind it (a stalled device), or this far ahead (the
  // device filling its buffers at start), sets it anew.
  static constexpr int64_t kSlewNs = 20'833;
  static constexpr int64_t kResyncBehindNs = 25'000'000;
  static constexpr int64_t kResyncAheadNs = 8'000'000;

  SpeakerStream();

  // From the game thread.
  void change(int64_t now_ns, unsigned hz);
  // From the game thread: the volume (synth.h), taken by the next callback.
  void set_volume(int volume) { volume_.store(volume); }
  // From the callback: the next n samples, rendered at now_ns.
  void fill(float* out, std::size_t n, int64_t now_ns);

  // The game time (ns) the next sample to render stands for.
  int64_t stream_time_ns() const { return epoch_ + rendered_ * 62'500 / 3; }

 private:
  struct Stamp {
    int64_t ns;
    unsigned hz;
  };

  std::mutex mutex_;
  std::vector<Stamp> incoming_;  // guarded by mutex_
  std::atomic<int> volume_{kDefaultVolume};
  // The callback's own.
  std::vector<Stamp> pending_;
  std::vector<SpeakerSynth::Change> changes_;
  SpeakerSynth synth_;
  int64_t rendered_ = 0;  // samples so far
  int64_t epoch_ = 0;     // game time of sample 0
  bool synced_ = false;
};

}  // namespace pc
