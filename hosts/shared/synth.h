// The PC speaker as sound: a square wave from timestamped frequency changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {

struct SpeakerEvent {
  int64_t ms;   // when, in milliseconds of the host's clock
  unsigned hz;  // 0 = off
};

inline constexpr int kSampleRate = 48000;

// The player's volume, 0 (silence, as mute) to 100; the default is the
// speaker's usual moderate level.
inline constexpr int kMaxVolume = 100;
inline constexpr int kDefaultVolume = 70;

// The speaker as a sound source: a square wave that rests at 0 while off and
// starts each tone on its high half, its phase running on across changes of
// frequency; averaged over every sample, so edges fall between samples
// band-limited, then shaped like a small speaker (high-pass near 120 Hz,
// low-pass near 4.8 kHz) at a moderate level.
class SpeakerSynth {
 public:
  struct Change {
    double at;    // in samples from the start of the block, may be fractional
    unsigned hz;  // 0 = off
  };

  // Renders n samples in -1..1. `changes` are sorted by `at`, which lies in
  // 0..n; several at one place apply in order.
  void render(float* out, std::size_t n, std::span<const Change> changes);
  // Silence, speaker off, filters at rest (the volume stays).
  void reset();
  // The output's volume (clamped to 0..kMaxVolume). A change glides over a
  // few milliseconds rather than clicking.
  void set_volume(int volume);
  int volume() const { return volume_; }

 private:
  double segment(double length);  // the square's integral over `length` samples

  unsigned hz_ = 0;
  double phase_ = 0.0;  // in cycles, 0..1
  float low_ = 0.0F;    // low-pass state
  float high_ = 0.0F;   // high-pass output
  float last_in_ = 0.0F;
  int volume_ = kDefaultVolume;
  float gain_ = 0.0F;  // the gain now, gliding towards target_
  float target_ = 0.0F;
  bool gain_set_ = false;
};

}  // namespace pc
