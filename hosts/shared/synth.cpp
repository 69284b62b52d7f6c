// The PC speaker synthesised sample by sample.
#include "hosts/shared/synth.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4800.0;
constexpr float kLevel = 0.3F;  // at the default volume
// A change of volume glides over about 10 ms from silence to full.
constexpr float kGainStep = kLevel * kMaxVolume / kDefaultVolume / (kSampleRate / 100);

float gain_for(int volume) {
  return volume == kDefaultVolume ? kLevel : kLevel * static_cast<float>(volume) / kDefaultVolume;
}

// The square's integral over one period from 0 to x (0..1): it rises over
// the high half and falls back to 0 over the low half.
double square_integral(double x) { return x < 0.5 ? x : 0.5; }

const float kLowPassCoef =
    static_cast<float>(1.0 - std::exp(-2.0 * kPi * kLowPassHz / kSampleRate));
const float kHighPassCoef = static_cast<float>(std::exp(-2.0 * kPi * kHighPassHz / kSampleRate));

}  // namespace

void SpeakerSynth::reset() {
  const int volume = volume_;
  *this = SpeakerSynth{};
  set_volume(volume);
  gain_ = target_;
}

void SpeakerSynth::set_volume(int volume) {
  volume_ = std::clamp(volume, 0, kMaxVolume);
  target_ = gain_for(volume_);
  if (!gain_set_) gain_ = target_;
  gain_set_ = true;
}

double SpeakerSynth::segment(double length) {
  if (hz_ == 0 || length <= 0.0) return 0.0;
  const double cycles = static_cast<double>(hz_) * length / kSampleRate;
  const double whole = std::floor(phase_ + cycles);
  const double end = phase_ + cycles - whole;
  // Each whole period holds half a period of high level.
  const double high = 0.5 * whole + square_integral(end) - square_integral(phase_);
  phase_ = end;
  return high * kSampleRate / static_cast<double>(hz_);
}

void SpeakerSynth::render(float* out, std::size_t n, std::span<const Change> changes) {
  if (!gain_set_) set_volume(volume_);
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double start = static_cast<double>(i);
    double t = start;
    double level = 0.0;
    while (next < changes.size() && changes[next].at < start + 1.0) {
      const double at = std::max(changes[next].at, t);
      level += segment(at - t);
      t = at;
      const unsigned hz = changes[next].hz;
      if (hz_ == 0 && hz != 0) phase_ = 0.0;  // a tone starts on its high half
      hz_ = hz;
      ++next;
    }
    level += segment(start + 1.0 - t);

    // The small speaker: low-pass, then high-pass.
    low_ += kLowPassCoef * (static_cast<float>(level) - low_);
    high_ = kHighPassCoef * (high_ + low_ - last_in_);
    last_in_ = low_;
    if (gain_ != target_) {
      gain_ = gain_ < target_ ? std::min(target_, gain_ + kGainStep)
                              : std::max(target_, gain_ - kGainStep);
    }
    out[i] = high_ * gain_;
  }
  // Changes at the very end of the block take effect for the next one.
  for (; next < changes.size(); ++next) {
    if (hz_ == 0 && changes[next].hz != 0) phase_ = 0.0;
    hz_ = changes[next].hz;
  }
}

}  // namespace pc
