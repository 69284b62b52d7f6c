// The PC speaker synthesised sample by sample, and its rendering to WAV.
#include "hosts/shared/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace pc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4800.0;
constexpr float kLevel = 0.3F;

// The square's integral over one period from 0 to x (0..1): it rises over
// the high half and falls back to 0 over the low half.
double square_integral(double x) { return x < 0.5 ? x : 0.5; }

const float kLowPassCoef =
    static_cast<float>(1.0 - std::exp(-2.0 * kPi * kLowPassHz / kSampleRate));
const float kHighPassCoef = static_cast<float>(std::exp(-2.0 * kPi * kHighPassHz / kSampleRate));

}  // namespace

void SpeakerSynth::reset() { *this = SpeakerSynth{}; }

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
    out[i] = high_ * kLevel;
  }
  // Changes at the very end of the block take effect for the next one.
  for (; next < changes.size(); ++next) {
    if (hz_ == 0 && changes[next].hz != 0) phase_ = 0.0;
    hz_ = changes[next].hz;
  }
}

bool write_wav(const std::string& path, std::span<const int16_t> samples) {
  // The RIFF sizes are 32-bit: a longer sound cannot be written as a WAV.
  constexpr std::size_t kMaxDataBytes = 0xFFFFFFFFu - 36;
  if (samples.size() > kMaxDataBytes / 2) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                      &std::fclose);
  if (!file) return false;
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  // The header, then the samples a block at a time, little-endian.
  std::vector<uint8_t> bytes;
  bytes.reserve(8192);
  auto put = [&bytes](uint32_t v, int size) {
    for (int k = 0; k < size; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  auto tag = [&bytes](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  bool written = true;
  auto flush = [&] {
    written = written && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    bytes.clear();
  };
  tag("RIFF");
  put(36 + data_bytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(kSampleRate, 4);
  put(kSampleRate * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(data_bytes, 4);
  for (int16_t s : samples) {
    put(static_cast<uint16_t>(s), 2);
    if (bytes.size() >= 8192) flush();
  }
  flush();
  return std::fclose(file.release()) == 0 && written;
}

bool render_wav(const std::string& path, const std::vector<SpeakerEvent>& events,
                int64_t end_ms) {
  std::vector<SpeakerEvent> sorted = events;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SpeakerEvent& a, const SpeakerEvent& b) { return a.ms < b.ms; });
  constexpr int64_t kPerMs = kSampleRate / 1000;
  const int64_t total = std::max<int64_t>(0, end_ms) * kPerMs;

  SpeakerSynth synth;
  std::vector<int16_t> pcm(static_cast<std::size_t>(total));
  std::vector<float> block;
  std::vector<SpeakerSynth::Change> changes;
  constexpr int64_t kBlock = 4800;
  std::size_t e = 0;
  for (int64_t pos = 0; pos < total; pos += kBlock) {
    const int64_t n = std::min(kBlock, total - pos);
    changes.clear();
    while (e < sorted.size() && sorted[e].ms * kPerMs < pos + n) {
      const int64_t at = std::max<int64_t>(sorted[e].ms * kPerMs, pos) - pos;
      changes.push_back({static_cast<double>(at), sorted[e].hz});
      ++e;
    }
    block.resize(static_cast<std::size_t>(n));
    synth.render(block.data(), block.size(), changes);
    for (int64_t k = 0; k < n; ++k) {
      const float v = std::clamp(block[static_cast<std::size_t>(k)], -1.0F, 1.0F) * 32767.0F;
      pcm[static_cast<std::size_t>(pos + k)] = static_cast<int16_t>(std::lround(v));
    }
  }
  return write_wav(path, pcm);
}

}  // namespace pc
