// The speaker synthesis, measured on rendered WAV files: where each tone
// starts, how many bursts a beam's crackle gives, and their pitches.
#include "hosts/shared/synth.h"
#include "hosts/shared/wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  std::vector<int16_t> samples;
};

uint32_t le(const std::vector<uint8_t>& b, std::size_t at, int size) {
  uint32_t v = 0;
  for (int k = size - 1; k >= 0; --k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
  return v;
}

Wav read_wav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ") {
    ADD_FAILURE() << "not a WAV file";
    return w;
  }
  w.channels = static_cast<uint16_t>(le(b, 22, 2));
  w.rate = le(b, 24, 4);
  w.bits = static_cast<uint16_t>(le(b, 34, 2));
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  const uint32_t bytes = le(b, 40, 4);
  EXPECT_EQ(bytes + 44, b.size());
  for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
    w.samples.push_back(static_cast<int16_t>(le(b, at, 2)));
  }
  return w;
}

class SynthWav : public ::testing::Test {
 protected:
  velnox_test::Scratch scratch;
  const fs::path dir = scratch.work();

  Wav render(const std::vector<pc::SpeakerEvent>& events, int64_t end_ms) {
    const fs::path path = dir / "out.wav";
    EXPECT_TRUE(pc::render_wav(path.string(), events, end_ms));
    return read_wav(path);
  }
};

// Sample indices where the signal jumps up or down sharply: tone edges.
std::vector<std::size_t> edges(const std::vector<int16_t>& s, int direction) {
  std::vector<std::size_t> at;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const int step = (s[i] - s[i - 1]) * direction;
    const int before = i >= 2 ? (s[i - 1] - s[i - 2]) * direction : 0;
    if (step > 2000 && before <= 2000) at.push_back(i);
  }
  return at;
}

TEST_F(SynthWav, BeamCrackleGivesOneBurstPerToneAtItsSampleAndPitch) {
  // A beam's sound steps: sound, 1 ms, nosound, here with gaps of 2 ms so
  // that each burst stands apart.
  std::vector<pc::SpeakerEvent> events;
  std::vector<unsigned> pitches;
  for (int k = 0; k < 20; ++k) {
    const unsigned hz = 300 + static_cast<unsigned>(k) * 26;  // 300..794
    const int64_t t = 10 + 3 * k;
    events.push_back({t, hz});
    events.push_back({t + 1, 0});
    pitches.push_back(hz);
  }
  const Wav w = render(events, 80);
  EXPECT_EQ(w.rate, 48000U);
  EXPECT_EQ(w.channels, 1U);
  EXPECT_EQ(w.bits, 16U);
  ASSERT_EQ(w.samples.size(), 80U * 48U);

  const std::vector<std::size_t> rises = edges(w.samples, 1);
  const std::vector<std::size_t> falls = edges(w.samples, -1);
  ASSERT_EQ(rises.size(), 20U) << "one burst per tone";
  for (std::size_t k = 0; k < rises.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rises[k], static_cast<std::size_t>(48 * (10 + 3 * k))) << "tone starts at its sample";
    std::size_t fall = 0;
    for (std::size_t f : falls) {
      if (f > rises[k]) {
        fall = f;
        break;
      }
    }
    ASSERT_GT(fall, rises[k]);
    // The high half lasts half a period, or the whole 1 ms (48 samples) when
    // the tone ends first; below 500 Hz that is all a burst shows.
    const double half_period = 24000.0 / pitches[k];
    const double width = static_cast<double>(fall - rises[k]);
    EXPECT_NEAR(width, std::min(48.0, half_period), 1.01);
    if (half_period < 46.0) {
      EXPECT_NEAR(24000.0 / width, pitches[k], pitches[k] * 0.04);
    }
  }
}

TEST_F(SynthWav, SteadyTonesHaveTheirPitch) {
  const unsigned tones[] = {300, 523, 799};
  std::vector<pc::SpeakerEvent> events;
  for (int k = 0; k < 3; ++k) {
    events.push_back({100 + 200 * k, tones[k]});
    events.push_back({200 + 200 * k, 0});
  }
  const Wav w = render(events, 700);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(tones[k]);
    // Upward zero crossings, past the first 20 ms of the tone.
    const std::size_t from = static_cast<std::size_t>(48 * (120 + 200 * k));
    const std::size_t to = static_cast<std::size_t>(48 * (200 + 200 * k));
    std::vector<std::size_t> ups;
    for (std::size_t i = from; i < to; ++i) {
      if (w.samples[i - 1] < 0 && w.samples[i] >= 0) ups.push_back(i);
    }
    ASSERT_GE(ups.size(), 5U);
    const double period =
        static_cast<double>(ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
    EXPECT_NEAR(48000.0 / period, tones[k], tones[k] * 0.01);
  }
  // Moderate level, never clipped.
  int peak = 0;
  for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 4000);
  EXPECT_LT(peak, 20000);
}

TEST_F(SynthWav, SilenceAndUnwritablePath) {
  const Wav w = render({}, 10);
  ASSERT_EQ(w.samples.size(), 480U);
  for (int16_t s : w.samples) EXPECT_EQ(s, 0);
  EXPECT_FALSE(pc::render_wav((dir / "no-such-folder" / "x.wav").string(), {{0, 440}}, 10));
}

TEST_F(SynthWav, FileTakesItsNameWhenWholeAndEndsCleanlyAtItsLimit) {
  const fs::path path = dir / "limit.wav";
  pc::WavFile file;
  file.set_limit(1000);  // in place of the format's 4 GiB
  std::string why;
  ASSERT_TRUE(file.open(path.string(), why)) << why;
  EXPECT_FALSE(fs::exists(path)) << "nothing under the name before the end";
  const std::vector<int16_t> samples(700, 1234);
  file.add(samples);
  EXPECT_TRUE(file.full());
  file.add(samples);
  ASSERT_TRUE(file.finish());
  const Wav w = read_wav(path);  // its sizes say what it holds
  EXPECT_EQ(w.samples.size(), 500u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
      << "the file written beside it took its name";
}

TEST_F(SynthWav, AbandonedFileLeavesNothing) {
  const fs::path path = dir / "gone.wav";
  {
    pc::WavFile file;
    std::string why;
    ASSERT_TRUE(file.open(path.string(), why)) << why;
    file.add(std::vector<int16_t>(100, 1));
  }  // not finished: dropped
  EXPECT_TRUE(fs::is_empty(dir));
}

std::vector<float> synth(const std::vector<pc::SpeakerSynth::Change>& changes, std::size_t n,
                         std::size_t block = 0) {
  pc::SpeakerSynth s;
  std::vector<float> out(n);
  if (block == 0) block = n;
  for (std::size_t pos = 0; pos < n; pos += block) {
    const std::size_t len = std::min(block, n - pos);
    std::vector<pc::SpeakerSynth::Change> local;
    for (const auto& c : changes) {
      const double at = c.at - static_cast<double>(pos);
      if (at >= 0.0 &&
          (at < static_cast<double>(len) || (pos + len == n && at <= static_cast<double>(len)))) {
        local.push_back({at, c.hz});
      }
    }
    s.render(out.data() + pos, len, local);
  }
  return out;
}

TEST(SpeakerSynth, PhaseRunsOnAcrossFrequencyChanges) {
  // A change to the frequency in force changes nothing; switching off and on
  // again starts the tone afresh on its high half.
  const auto plain = synth({{0.0, 440}}, 2000);
  const auto restated = synth({{0.0, 440}, {37.3, 440}, {811.0, 440}}, 2000);
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_FLOAT_EQ(plain[i], restated[i]) << i;

  // 1000 Hz: high for 24 samples, low for 24. Going to 500 Hz at sample 12
  // keeps the phase (a quarter period gone), so the high half ends 24
  // samples later, at 36, not at 60 as a restart would give.
  const auto changed = synth({{0.0, 1000}, {12.0, 500}}, 200);
  const auto restarted = synth({{0.0, 1000}, {12.0, 0}, {12.0, 500}}, 200);
  int first_fall_changed = -1, first_fall_restarted = -1;
  for (int i = 1; i < 200; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (first_fall_changed < 0 && changed[k] - changed[k - 1] < -0.05F) first_fall_changed = i;
    if (first_fall_restarted < 0 && restarted[k] - restarted[k - 1] < -0.05F)
      first_fall_restarted = i;
  }
  EXPECT_EQ(first_fall_changed, 36);
  EXPECT_EQ(first_fall_restarted, 60);
}

TEST(SpeakerSynth, EdgesBetweenSamplesAreAveraged) {
  // A tone that starts half way through sample 10 gives that sample half the
  // level of one that starts at its beginning (the filters are linear).
  const auto whole = synth({{10.0, 440}}, 20);
  const auto half = synth({{10.5, 440}}, 20);
  EXPECT_EQ(whole[9], 0.0F);
  EXPECT_GT(whole[10], 0.1F);
  EXPECT_NEAR(half[10], whole[10] * 0.5F, 1e-6F);
}

TEST(SpeakerSynth, BlocksJoinSeamlessly) {
  // The audio callback renders in small blocks: the result is the same.
  std::vector<pc::SpeakerSynth::Change> changes;
  for (int k = 0; k < 30; ++k) {
    changes.push_back({48.0 * 2 * k + 3.25, 300U + static_cast<unsigned>(k) * 17});
    changes.push_back({48.0 * (2 * k + 1) + 3.25, 0});
  }
  const auto one = synth(changes, 3000);
  const auto blocks = synth(changes, 3000, 256);
  for (std::size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(one[i], blocks[i], 1e-6F) << i;
}

// The volume scales the output: the default is the level as it always was,
// 0 is silence, and every other volume is in proportion.
TEST(SpeakerSynth, VolumeScalesTheOutputAndZeroIsSilence) {
  const std::vector<pc::SpeakerSynth::Change> tones = {{3.0, 440}, {900.0, 0}, {1100.0, 1200}};
  const auto usual = synth(tones, 2400);
  struct Case {
    const char* what;
    int volume;
    float factor;
  };
  const Case cases[] = {
      {"silence", 0, 0.0F},
      {"a tenth", 7, 0.1F},
      {"half", 35, 0.5F},
      {"the default", pc::kDefaultVolume, 1.0F},
      {"full", pc::kMaxVolume, 100.0F / 70.0F},
      {"beyond full", 250, 100.0F / 70.0F},
      {"below silence", -5, 0.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::SpeakerSynth s;
    s.set_volume(c.volume);
    std::vector<float> out(usual.size());
    s.render(out.data(), out.size(), tones);
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_NEAR(out[i], usual[i] * c.factor, 1e-6F) << i;
    }
    if (c.volume == pc::kDefaultVolume) {
      EXPECT_EQ(out, usual) << "exactly as before";
    }
  }
}

// A change of volume while a tone sounds glides to its level within about
// 10 ms instead of stepping, and reset keeps the volume.
TEST(SpeakerSynth, VolumeChangeGlidesAndOutlivesAReset) {
  const std::vector<pc::SpeakerSynth::Change> tone = {{0.0, 440}};
  pc::SpeakerSynth s, steady;
  std::vector<float> first(2000), second(2000), reference(2000);
  s.render(first.data(), first.size(), tone);
  steady.render(first.data(), first.size(), tone);
  s.set_volume(0);
  s.render(second.data(), second.size(), {});
  steady.render(reference.data(), reference.size(), {});
  // The tone's level against the steady one's falls by small steps only.
  float was = 1.0F;
  for (std::size_t i = 0; i < 480; ++i) {
    if (std::fabs(reference[i]) < 0.01F) continue;
    const float ratio = second[i] / reference[i];
    EXPECT_LE(ratio, was + 1e-4F) << i;
    EXPECT_GT(ratio, was - 0.02F) << "a step, at " << i;
    was = ratio;
  }
  for (std::size_t i = 480; i < second.size(); ++i) ASSERT_EQ(second[i], 0.0F) << i;
  s.reset();
  EXPECT_EQ(s.volume(), 0);
  std::vector<float> after(2000);
  s.render(after.data(), after.size(), tone);
  for (const float v : after) ASSERT_EQ(v, 0.0F);
}

}  // namespace
