// The speaker behind a simulated sound device whose callbacks come at uneven
// times: tones keep their sample-exact lengths and spacing, a fixed latency
// behind the game.
#include "hosts/sdl/speaker_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;

struct Change {
  int64_t ns;
  unsigned hz;
};

class Device {
 public:
  pc::SpeakerStream stream;
  std::vector<float> out;
  std::vector<int64_t> latency_ns;  // now - game time of the block's start

  static constexpr int64_t kSkip = std::numeric_limits<int64_t>::min();

  // Callbacks of 256 samples until `until`, each `jitter(k)` off its nominal
  // time (kSkip: none); the changes are handed over as the game makes them.
  void run(const std::vector<Change>& changes, int64_t from, int64_t until,
           int64_t (*jitter)(int)) {
    std::size_t next = 0;
    const int64_t period = 256 * kMs / 48;  // 5.33 ms
    for (int k = 0;; ++k) {
      const int64_t off = jitter(k);
      if (off == kSkip) continue;
      const int64_t now = from + k * period + off;
      if (now > until) break;
      while (next < changes.size() && changes[next].ns <= now) {
        stream.change(changes[next].ns, changes[next].hz);
        ++next;
      }
      const std::size_t at = out.size();
      out.resize(at + 256);
      stream.fill(out.data() + at, 256, now);
      latency_ns.push_back(now - (stream.stream_time_ns() - 256 * kMs / 48));
    }
  }
};

std::vector<Change> beeps(int64_t start, int count) {
  std::vector<Change> c;
  for (int k = 0; k < count; ++k) {
    c.push_back({start + k * 2 * kMs, 300U + static_cast<unsigned>(k) * 7});
    c.push_back({start + k * 2 * kMs + 1 * kMs, 0});
  }
  return c;
}

std::vector<std::size_t> rises(const std::vector<float>& s) {
  std::vector<std::size_t> at;
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] - s[i - 1] > 0.06F && s[i - 1] - s[i - 2] <= 0.06F) at.push_back(i);
  }
  return at;
}

int64_t uneven(int k) {
  // Up to 2 ms early or late, and the first three callbacks at once, as a
  // device fills its buffers on start.
  if (k < 3) return -k * 256 * kMs / 48;
  return ((k * 7919) % 41 - 20) * 100'000;
}

TEST(SpeakerStream, BeepsKeepTheirSamplesWhateverTheCallbackTiming) {
  Device d;
  const int64_t start = 1'000'000 * kMs;
  const std::vector<Change> changes = beeps(start + 3'300 * kMs, 100);
  d.run(changes, start, start + 3'700 * kMs, uneven);

  const std::vector<std::size_t> r = rises(d.out);
  ASSERT_EQ(r.size(), 100U);
  for (std::size_t k = 1; k < r.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(r[k] - r[k - 1]), 96.0, 1.0) << k;  // 2 ms apart
  }
  const int64_t period = 256 * kMs / 48;
  for (std::size_t k = 3; k < d.latency_ns.size(); ++k) {
    // Every block's changes are known when it is rendered...
    ASSERT_GT(d.latency_ns[k], period + 2 * kMs) << k;
    // ...and the latency settles on its fixed value within 3 s of the start.
    if (static_cast<int64_t>(k) * period > 3'000 * kMs) {
      ASSERT_NEAR(static_cast<double>(d.latency_ns[k]), static_cast<double>(pc::SpeakerStream::kLatencyNs), 2.5 * kMs) << k;
    }
  }
}

TEST(SpeakerStream, AStalledDeviceTakesUpTheLatencyAgain) {
  Device d;
  const int64_t start = 5'000 * kMs;
  // No callback for 150 ms: what the game sounded meanwhile is past and
  // lost, the beeps after it are exact again.
  auto stalled = [](int k) -> int64_t { return k >= 20 && k < 48 ? Device::kSkip : 0; };
  const std::vector<Change> changes = beeps(start + 300 * kMs, 50);
  d.run(changes, start, start + 600 * kMs, +stalled);
  EXPECT_NEAR(static_cast<double>(d.latency_ns[20]), static_cast<double>(pc::SpeakerStream::kLatencyNs), 0.1 * kMs);
  const std::vector<std::size_t> r = rises(d.out);
  ASSERT_EQ(r.size(), 50U);
  for (std::size_t k = 1; k < r.size(); ++k) EXPECT_EQ(r[k] - r[k - 1], 96U) << k;
}

}  // namespace
