// The window host under SDL's dummy drivers, paced on a virtual clock that
// counts its sleeps: in the intro's stretches of short waits and in play's
// frames it sleeps only as often as its presents and its input reads need,
// reads the flags only once real time has reached the game's, and keeps the
// game's tempo exactly. The presents are seen as changes of the window's
// framebuffer between two sleeps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/sdl/host_sdl.h"
#include "hosts/shared/host_clock.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"
#include "tests/support/sdl_host.h"

namespace {

constexpr int64_t kMs = 1'000'000;

// Moves only when slept on; at each sleep that moves it, looks whether the
// window's picture changed since the last.
class VirtualClock final : public pc::HostClock {
 public:
  int64_t now = 1'000'000 * kMs;
  int64_t sleeps = 0;
  int64_t presents = 0;
  SDL_Window* window = nullptr;
  // The last input read, and the longest yet from a read to the first
  // present after it.
  int64_t read_at = -1;
  int64_t longest_answer = 0;

  int64_t now_ns() override { return now; }
  void sleep_until_ns(int64_t deadline_ns) override {
    if (deadline_ns <= now) return;  // no sleep: the machine's spins these
    ++sleeps;
    look();
    now = deadline_ns;
  }
  void look() {
    SDL_Surface* s = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (s == nullptr) return;
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    const std::size_t size = static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h);
    if (seen_.size() == size && std::memcmp(seen_.data(), pixels, size) == 0) return;
    if (!seen_.empty()) ++presents;
    seen_.assign(pixels, pixels + size);
    if (read_at >= 0) longest_answer = std::max(longest_answer, now - read_at);
    read_at = -1;
  }

 private:
  std::vector<uint8_t> seen_;
};

struct Stretch {
  const char* name;
  std::function<void(VirtualClock&)> round;  // one round of the game's loop
  double max_sleeps_a_second;
  double min_presents_a_second, max_presents_a_second;
};

class SdlHostVirtualTime : public ::testing::TestWithParam<Stretch> {
 protected:
  VirtualClock clock;
  std::unique_ptr<pc::Host> host;

  void SetUp() override {
    velnox_test::use_dummy_drivers();
    pc::WindowConfig config;
    config.mute = true;
    host = velnox_test::start_sdl_host(config, &clock);
    ASSERT_NE(host, nullptr);
    clock.window = velnox_test::host_window();
    ASSERT_NE(clock.window, nullptr);
    int16_t driver = 1, mode = 0;
    gfx::initgraph(&driver, &mode, "");
  }
  void TearDown() override { velnox_test::end_sdl_host(host); }
};

// Ten seconds of game time of each stretch.
TEST_P(SdlHostVirtualTime, SleepsOnlyForPresentsAndReadsAndKeepsTheTempo) {
  const Stretch& s = GetParam();
  pc::keyflags();
  clock.look();
  const int64_t game0 = host->now_ms();
  const int64_t real0 = clock.now;
  const int64_t sleeps0 = clock.sleeps;
  while (host->now_ms() - game0 < 10'000) s.round(clock);
  pc::keyflags();  // real time catches up with the game's
  const double seconds = static_cast<double>(clock.now - real0) / 1e9;
  EXPECT_EQ(clock.now - real0, (host->now_ms() - game0) * kMs) << "the tempo";
  const double sleeps = static_cast<double>(clock.sleeps - sleeps0) / seconds;
  const double presents = static_cast<double>(clock.presents) / seconds;
  EXPECT_LE(sleeps, s.max_sleeps_a_second);
  EXPECT_GE(presents, s.min_presents_a_second);
  EXPECT_LE(presents, s.max_presents_a_second);
  // What a read changed is shown within a refresh (the burst after it ends
  // at the first whole millisecond past one).
  EXPECT_LE(clock.longest_answer, 1'000'000'000 / 60 + kMs);
}

int column = 0;
// A pixel of the beam and its 1 ms tone.
void beam_row() {
  gfx::putpixel(column % 320, (column / 320) % 200, 1 + column % 3);
  ++column;
  pc::sound(440);
  pc::delay(1);
  pc::nosound();
}
// The flags read, then the ship moved: the read comes only once real time
// has reached the game's.
void read_and_move(VirtualClock& clock) {
  pc::keyflags();
  EXPECT_GE(clock.now, pc::host().now_ms() * kMs) << "read before its time";
  clock.read_at = clock.now;
  gfx::putpixel(10 + column % 200, 150, 1 + (column / 200) % 3);
  ++column;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SdlHostVirtualTime,
    ::testing::Values(
        // The intro: about 20 presents a second, each at the end of its sleep.
        Stretch{"IntroShortWaits", [](VirtualClock&) { beam_row(); }, 20.5, 19.0, 20.5},
        // Play at the middle speed: a sleep and a present each 30 ms frame.
        Stretch{"PlayFrames",
                [](VirtualClock& clock) {
                  read_and_move(clock);
                  pc::delay(30);
                },
                34.0, 32.0, 34.0},
        // The beam fired in play: the burst after the read, then the quiet ones.
        Stretch{"PlayFiring",
                [](VirtualClock& clock) {
                  read_and_move(clock);
                  for (int r = 0; r < 150; ++r) beam_row();
                  pc::delay(30);
                },
                23.0, 20.0, 23.0}),
    [](const ::testing::TestParamInfo<Stretch>& p) { return std::string(p.param.name); });

}  // namespace
