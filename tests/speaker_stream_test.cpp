// The speaker behind a simulated sound device whose callbacks come at uneven
// times: tones keep their sample-exact lengths and spacing, a fixed latency
// behind the game, whatever the device's period and however the game hands
// its changes over; after a silence the device sleeps, and the first tone
// after it keeps its samples.
#include "hosts/sdl/speaker_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;

struct Change {
  int64_t ns;
  unsigned hz;
};

int64_t period_ns(std::size_t samples) {
  return static_cast<int64_t>(samples) * 1'000'000'000 / pc::kSampleRate;
}

// How the game hands its changes to the device: `ahead` before their stamps
// (the game runs ahead of real time), published at every change or together
// every `every` ns (before each of the game's sleeps). every 0: one by one.
struct Handover {
  const char* name;
  int64_t ahead;
  int64_t every;
};

class Device {
 public:
  explicit Device(std::size_t period = 256, Handover handover = {"", 0, 0})
      : stream(period), period_(period), handover_(handover) {}

  pc::SpeakerStream stream;
  std::vector<float> out;
  std::vector<int64_t> latency_ns;  // now - game time of the block's start
  std::vector<int64_t> slept_at;    // the callbacks' times when the device slept
  std::vector<int64_t> woke_at;
  std::vector<std::size_t> woke_sample;  // the first sample rendered after a wake

  static constexpr int64_t kSkip = std::numeric_limits<int64_t>::min();

  // Callbacks of one period until `until`, each `jitter(k)` off its nominal
  // time (kSkip: none). With `sleeps`, a callback that may sleep waits, as
  // the device's thread does, until the game publishes, and the periods go
  // on from there.
  template <class Jitter>
  void run(const std::vector<Change>& changes, int64_t from, int64_t until, Jitter jitter,
           bool sleeps = false) {
    std::size_t next = 0;
    const int64_t period = period_ns(period_);
    int64_t base = from;
    // When the game hands a change over: made `ahead` before its stamp,
    // and published at once or at the game's next sleep.
    auto due = [&](const Change& c) {
      const int64_t made = c.ns - handover_.ahead;
      if (handover_.every == 0) return made;
      return from + (made - from + handover_.every - 1) / handover_.every * handover_.every;
    };
    auto hand_over = [&](int64_t t) {
      while (next < changes.size() && due(changes[next]) <= t) {
        stream.change(changes[next].ns, changes[next].hz);
        if (handover_.every == 0) stream.publish();
        ++next;
      }
      stream.publish();
    };
    for (int k = 0;; ++k) {
      const int64_t off = jitter(k);
      if (off == kSkip) continue;
      int64_t now = base + k * period + off;
      if (now > until) break;
      hand_over(now);
      if (sleeps && stream.may_sleep()) {
        slept_at.push_back(now);
        // Asleep: the next publish (the game's next change) wakes it.
        if (next == changes.size()) break;
        const int64_t wake = std::max(now, due(changes[next]));
        if (wake > until) break;
        hand_over(wake);
        now = wake + 200'000;  // the thread's own wake-up
        base = now - k * period;
        woke_at.push_back(now);
        woke_sample.push_back(out.size());
      }
      const std::size_t at = out.size();
      out.resize(at + period_);
      stream.fill(out.data() + at, period_, now);
      latency_ns.push_back(now - (stream.stream_time_ns() - period));
    }
  }

 private:
  std::size_t period_;
  Handover handover_;
};

// 1 ms beeps 2 ms apart, each of one rise: their pitches stay below 600 Hz,
// whose square is high for longer than the beep.
std::vector<Change> beeps(int64_t start, int count) {
  std::vector<Change> c;
  for (int k = 0; k < count; ++k) {
    c.push_back({start + k * 2 * kMs, 300U + static_cast<unsigned>(k) * 3});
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

std::vector<std::size_t> falls(const std::vector<float>& s) {
  std::vector<std::size_t> at;
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i - 1] - s[i] > 0.06F && s[i - 2] - s[i - 1] <= 0.06F) at.push_back(i);
  }
  return at;
}

int64_t uneven(int k, int64_t period) {
  // Up to 2 ms early or late, and the first three callbacks at once, as a
  // device fills its buffers on start.
  if (k < 3) return -k * period;
  return ((k * 7919) % 41 - 20) * 100'000;
}

class SpeakerStreamPeriods : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SpeakerStreamPeriods, BeepsKeepTheirSamplesWhateverTheCallbackTiming) {
  Device d(GetParam());
  const int64_t period = period_ns(GetParam());
  const int64_t start = 1'000'000 * kMs;
  const std::vector<Change> changes = beeps(start + 3'300 * kMs, 100);
  d.run(changes, start, start + 3'700 * kMs, [&](int k) { return uneven(k, period); });

  const std::vector<std::size_t> r = rises(d.out);
  ASSERT_EQ(r.size(), 100U);
  for (std::size_t k = 1; k < r.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(r[k] - r[k - 1]), 96.0, 1.0) << k;  // 2 ms apart
  }
  for (std::size_t k = 3; k < d.latency_ns.size(); ++k) {
    // Every block's changes are known when it is rendered...
    ASSERT_GT(d.latency_ns[k], period + 2 * kMs) << k;
    // ...and the latency settles on its fixed value within 3 s of the start.
    if (static_cast<int64_t>(k) * period > 3'000 * kMs) {
      ASSERT_NEAR(static_cast<double>(d.latency_ns[k]), static_cast<double>(d.stream.latency_ns()),
                  2.5 * kMs)
          << k;
    }
  }
}

TEST_P(SpeakerStreamPeriods, AStalledDeviceTakesUpTheLatencyAgain) {
  Device d(GetParam());
  const int64_t period = period_ns(GetParam());
  const int64_t start = 5'000 * kMs;
  // No callback for 150 ms: what the game sounded meanwhile is past and
  // lost, the beeps after it are exact again.
  const int first = static_cast<int>(100 * kMs / period);
  const int last = first + static_cast<int>(150 * kMs / period);
  auto stalled = [&](int k) -> int64_t { return k >= first && k < last ? Device::kSkip : 0; };
  const std::vector<Change> changes = beeps(start + 400 * kMs, 50);
  d.run(changes, start, start + 800 * kMs, stalled);
  EXPECT_NEAR(static_cast<double>(d.latency_ns[static_cast<std::size_t>(first)]),
              static_cast<double>(d.stream.latency_ns()), 0.1 * kMs);
  const std::vector<std::size_t> r = rises(d.out);
  ASSERT_EQ(r.size(), 50U);
  for (std::size_t k = 1; k < r.size(); ++k) EXPECT_EQ(r[k] - r[k - 1], 96U) << k;
}

TEST_P(SpeakerStreamPeriods, LatencyIsOnePeriodAndTheMargin) {
  const pc::SpeakerStream stream(GetParam());
  EXPECT_EQ(stream.latency_ns(), period_ns(GetParam()) + pc::SpeakerStream::kMarginNs);
}

// The device's period asked for, a short one, and a long one.
INSTANTIATE_TEST_SUITE_P(Table, SpeakerStreamPeriods, ::testing::Values(256, 800, 1024),
                         [](const ::testing::TestParamInfo<std::size_t>& p) {
                           return "Period" + std::to_string(p.param);
                         });

// Handing the changes over in batches, before the game's sleeps, gives the
// very samples of handing each over as it is made.
class SpeakerStreamHandover : public ::testing::TestWithParam<Handover> {};

TEST_P(SpeakerStreamHandover, SameSamplesAsOneByOne) {
  const std::size_t period = pc::SpeakerStream::kPeriodSamples;
  const int64_t start = 2'000 * kMs;
  std::vector<Change> changes = beeps(start + 1'000 * kMs, 60);
  for (const Change c : beeps(start + 1'400 * kMs, 40)) changes.push_back(c);
  auto steady = [](int k) -> int64_t { return ((k * 31) % 7 - 3) * 300'000; };
  Device one_by_one(period);
  one_by_one.run(changes, start, start + 1'800 * kMs, steady);
  Device batched(period, GetParam());
  batched.run(changes, start, start + 1'800 * kMs, steady);
  ASSERT_EQ(batched.out.size(), one_by_one.out.size());
  ASSERT_EQ(rises(batched.out).size(), 100U);
  for (std::size_t i = 0; i < batched.out.size(); ++i) {
    ASSERT_EQ(batched.out[i], one_by_one.out[i]) << "sample " << i;
  }
}

const Handover kHandovers[] = {
    {"EachAtOnceRunningAhead", 16 * kMs, 0},
    {"OnceARefresh", 16 * kMs, 16'666'667},
    {"OnceABurstBehindTheStamps", 0, 3 * kMs},
    {"OnceAShortWait", 2 * kMs, 1 * kMs},
};

INSTANTIATE_TEST_SUITE_P(Table, SpeakerStreamHandover, ::testing::ValuesIn(kHandovers),
                         [](const ::testing::TestParamInfo<Handover>& p) {
                           return std::string(p.param.name);
                         });

// A silence lets the device sleep; the first tone after it wakes it and
// sounds whole, at its exact length.
struct Silence {
  const char* name;
  int64_t ahead;  // how far the game runs ahead of real time
  int64_t quiet;  // the silence before the tone
};

class SpeakerStreamSilence : public ::testing::TestWithParam<Silence> {};

TEST_P(SpeakerStreamSilence, DeviceSleepsAndTheFirstToneAfterItKeepsItsSamples) {
  const Silence row = GetParam();
  const std::size_t period = pc::SpeakerStream::kPeriodSamples;
  const int64_t start = 7'000 * kMs;
  const int64_t first_off = start + 301 * kMs;
  const int64_t tone = first_off + row.quiet;
  // A beep, the silence, then a 1 ms tone and a 5 ms one 3 ms later.
  const std::vector<Change> changes = {
      {start + 300 * kMs, 440}, {first_off, 0},        {tone, 330},
      {tone + 1 * kMs, 0},      {tone + 4 * kMs, 330}, {tone + 9 * kMs, 0}};
  Device d(period, {"", row.ahead, 1 * kMs});
  d.run(
      changes, start, tone + 400 * kMs, [](int) -> int64_t { return 0; }, true);

  // Asleep within a period or two of the silence's length.
  ASSERT_EQ(d.slept_at.size(), 1U);
  const int64_t slept_after = d.slept_at[0] - d.stream.latency_ns() - first_off;
  EXPECT_GE(slept_after, pc::SpeakerStream::kSilenceNs);
  EXPECT_LE(slept_after, pc::SpeakerStream::kSilenceNs + 2 * period_ns(period));
  ASSERT_EQ(d.woke_at.size(), 1U);
  EXPECT_FALSE(d.stream.may_sleep()) << "awake for the tone's tail";

  // Both tones sound after the wake, whole and 4 ms (192 samples) apart;
  // the short one high for its 1 ms (48 samples).
  const std::vector<std::size_t> r = rises(d.out);
  const std::vector<std::size_t> f = falls(d.out);
  ASSERT_EQ(r.size(), 4U) << "the beep, the short tone and the long one's two cycles";
  ASSERT_GE(f.size(), 3U);
  EXPECT_EQ(r[2] - r[1], 192U);
  std::vector<std::size_t> after;
  for (const std::size_t at : f) {
    if (at > r[1]) after.push_back(at - r[1]);
  }
  ASSERT_GE(after.size(), 2U);
  EXPECT_NEAR(static_cast<double>(after[0]), 48.0, 1.0) << "the 1 ms tone's length";
  EXPECT_GT(r[1], d.woke_sample[0]) << "rendered after the wake";
}

const Silence kSilences[] = {
    {"ToneMadeAtItsTime", 0, 2'000 * kMs},
    {"ToneMadeARefreshAhead", 16 * kMs, 2'000 * kMs},
    {"LongSilence", 8 * kMs, 60'000 * kMs},
};

INSTANTIATE_TEST_SUITE_P(Table, SpeakerStreamSilence, ::testing::ValuesIn(kSilences),
                         [](const ::testing::TestParamInfo<Silence>& p) {
                           return std::string(p.param.name);
                         });

TEST(SpeakerStream, ShortSilencesAndHeldTonesKeepTheDeviceAwake) {
  const std::size_t period = pc::SpeakerStream::kPeriodSamples;
  const int64_t start = 9'000 * kMs;
  // A tone held for 2 s, then beeps 400 ms apart: never silent for long.
  std::vector<Change> changes = {{start + 100 * kMs, 200}, {start + 2'100 * kMs, 0}};
  for (int k = 1; k <= 5; ++k) {
    changes.push_back({start + 2'100 * kMs + k * 400 * kMs, 500});
    changes.push_back({start + 2'101 * kMs + k * 400 * kMs, 0});
  }
  Device d(period);
  d.run(
      changes, start, start + 4'500 * kMs, [](int) -> int64_t { return 0; }, true);
  EXPECT_TRUE(d.slept_at.empty());
  EXPECT_EQ(rises(d.out).size(), 400U + 5U) << "the held tone's cycles and the beeps";
}

TEST(SpeakerStream, HeldDeviceSleepsWhateverItSoundsUntilResumed) {
  pc::SpeakerStream stream(pc::SpeakerStream::kPeriodSamples);
  std::vector<float> out(pc::SpeakerStream::kPeriodSamples);
  const int64_t start = 3'000 * kMs;
  stream.change(start, 440);
  stream.publish();
  stream.fill(out.data(), out.size(), start);
  EXPECT_FALSE(stream.may_sleep()) << "a tone to sound";
  stream.hold(true);
  EXPECT_TRUE(stream.may_sleep()) << "suspended";
  stream.change(start + 10 * kMs, 0);
  stream.publish();
  EXPECT_TRUE(stream.may_sleep()) << "a change does not end a suspension";
  stream.hold(false);
  EXPECT_FALSE(stream.may_sleep()) << "resumed";
  EXPECT_FALSE(stream.sleep_while_idle()) << "nothing to sleep for";
  stream.hold(true);
  stream.wake_for_close();
  EXPECT_FALSE(stream.may_sleep()) << "a device being closed never sleeps";
  EXPECT_FALSE(stream.sleep_while_idle());
}

}  // namespace
