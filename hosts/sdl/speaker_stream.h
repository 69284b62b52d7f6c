// The speaker behind a sound device: the game thread stamps each change on
// the monotonic clock, and the device's callback renders it at its own
// sample a fixed latency later, so that tones keep their lengths exactly
// (a 1 ms beep is 48 samples) however the callbacks are timed.
//
// The game thread collects its changes and hands them over in one batch
// (publish) before it sleeps, so the device sees them once a period rather
// than a lock at every change. After a short silence the device's thread
// sleeps in its callback (sleep_while_idle) until the next batch, so that a
// silent game costs no wake-ups; the batch's stamps lie in the future of the
// callback that wakes, so the first tone after a silence keeps its start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "hosts/shared/synth.h"

namespace pc {

class SpeakerStream {
 public:
  // The device's period asked for: 800 samples (a 60th of a second), the
  // largest for which the latency plus one more period held by a
  // double-buffered device stays under 40 ms.
  static constexpr std::size_t kPeriodSamples = 800;
  // Changes sound one period plus this margin after they were made, so that
  // every change of a block is known when the block is rendered: the margin
  // covers a callback early by up to kResyncAheadNs and the game's burst
  // that is still running when the callback comes.
  static constexpr int64_t kMarginNs = 5'000'000;
  // The stream's clock follows the callbacks by at most one sample per
  // callback, so that their jitter never stretches a tone by more than that.
  // A callback this far behind it (a stalled device), or this far ahead (the
  // device filling its buffers at start), sets it anew.
  static constexpr int64_t kSlewNs = 20'833;
  static constexpr int64_t kResyncBehindNs = 25'000'000;
  static constexpr int64_t kResyncAheadNs = 4'000'000;
  // The speaker off for this long with nothing to come: the device may sleep.
  static constexpr int64_t kSilenceNs = 500'000'000;

  // A stream for callbacks of `period` samples.
  explicit SpeakerStream(std::size_t period = kPeriodSamples);

  // How long after a change its sound is rendered.
  int64_t latency_ns() const { return latency_; }
  void set_period(std::size_t samples);

  // From the game thread: a change, kept until the next publish.
  void change(int64_t now_ns, unsigned hz) { batch_.push_back({now_ns, hz}); }
  // From the game thread: hands the changes made since the last publish to
  // the device, and wakes it when it sleeps.
  void publish();

  // From the game thread: the volume (synth.h), taken by the next callback.
  void set_volume(int volume) { volume_.store(volume); }
  // From the callback: the next n samples, rendered at now_ns.
  void fill(float* out, std::size_t n, int64_t now_ns);
  // From the callback, before fill: whether the device has nothing to sound
  // (the speaker off for kSilenceNs, no change to come) or is held.
  bool may_sleep();
  // From the callback: blocks while may_sleep holds, until a batch comes,
  // resume or wake_for_close. Returns whether it slept.
  bool sleep_while_idle();

  // Holds the device's thread asleep at its next callback whatever there is
  // to sound (suspend), or lets it go on (resume).
  void hold(bool held);
  // Ends every sleep for good, so the device can be closed.
  void wake_for_close();
  // Lets the device sleep again after wake_for_close (a device opened anew).
  void reopen();
  // Whether the device's thread sleeps now.
  bool asleep();

  // The game time (ns) the next sample to render stands for.
  int64_t stream_time_ns() const { return epoch_ + rendered_ * 62'500 / 3; }

 private:
  struct Stamp {
    int64_t ns;
    unsigned hz;
  };

  bool may_sleep_locked() const;

  int64_t latency_;
  // The game thread's own.
  std::vector<Stamp> batch_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Stamp> incoming_;  // guarded by mutex_, as are the three below
  bool held_ = false;
  bool closing_ = false;
  bool asleep_ = false;
  std::atomic<int> volume_{kDefaultVolume};

  // The callback's own.
  std::vector<Stamp> pending_;
  std::vector<SpeakerSynth::Change> changes_;
  SpeakerSynth synth_;
  int64_t rendered_ = 0;  // samples so far
  int64_t epoch_ = 0;     // game time of sample 0
  bool synced_ = false;
  unsigned hz_ = 0;             // the speaker as the last rendered change left it
  int64_t last_change_ns_ = 0;  // stream time of that change
};

}  // namespace pc
