// The PC speaker on SDL's sound device: changes are stamped on the monotonic
// clock and rendered by the device's callback a fixed latency later
// (speaker_stream.h). The device's thread sleeps while the speaker is
// silent, and while the host holds it suspended.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>

#include "hosts/sdl/speaker_stream.h"

namespace pc {

class SdlSpeaker {
 public:
  SdlSpeaker() = default;
  ~SdlSpeaker() { close(); }
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Opens the default device; without one it warns once on standard error
  // and gives false, and changes are then dropped.
  bool open();
  void close();
  bool is_open() const { return device_ != 0; }

  // Nothing sounds and the device's thread sleeps while the game is paused
  // (suspend and resume below); never SDL_PauseAudioDevice, whose thread
  // would wake every period to play silence.
  void set_paused(bool paused) {
    if (paused) {
      suspend();
    } else {
      resume();
    }
  }
  void set_volume(int volume) { stream_.set_volume(volume); }

  // The speaker sounds hz (0: off) from game time at_ns on: kept until the
  // next flush.
  void change(int64_t at_ns, unsigned hz) {
    if (device_ != 0) stream_.change(at_ns, hz);
  }
  // Hands the changes made so far to the device (and wakes it from a
  // silence): before the game thread sleeps, or while it is behind time.
  void flush() {
    if (device_ != 0) stream_.publish();
  }

  // Nothing of the sound runs from suspend to resume: the device's thread
  // sleeps at its next callback, whatever the speaker sounds, and the
  // changes made meanwhile wait for resume. The silence of a quiet speaker
  // takes the same path by itself.
  void suspend() {
    if (device_ != 0) stream_.hold(true);
  }
  void resume() {
    if (device_ != 0) stream_.hold(false);
  }
  // Whether the device's thread sleeps now (a silence, or suspended).
  bool asleep() { return device_ != 0 && stream_.asleep(); }
  // The callbacks so far, and the longest and the total delay yet from a change to the
  // callback that hands its sound to the device (the sound's delay, less
  // what the device itself holds): for the benchmarks.
  uint64_t callbacks() const { return callbacks_.load(std::memory_order_relaxed); }
  int64_t longest_delay_ns() const { return longest_delay_.load(std::memory_order_relaxed); }
  int64_t total_delay_ns() const { return total_delay_.load(std::memory_order_relaxed); }
  // The device's period, in samples.
  unsigned period() const { return period_; }

 private:
  static void SDLCALL callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  SpeakerStream stream_;
  unsigned period_ = 0;
  std::atomic<uint64_t> callbacks_{0};
  std::atomic<int64_t> longest_delay_{0};
  std::atomic<int64_t> total_delay_{0};  // over the callbacks
};

}  // namespace pc
