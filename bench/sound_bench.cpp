// The window's sound on SDL's sound device (the dummy driver, whose thread
// sleeps whole milliseconds and so comes later than a real device's, which
// the stream's clock then follows by jumps): the delay from a speaker change (the game's
// answer to a key) to its sound, and the device's wake-ups while the game
// beeps and while it is silent.
//   velnox_bench --benchmark_filter=Speaker
// Counters: to_device_ms = the mean delay from a change to the callback that
// hands its samples to the device, longest_to_device_ms the longest (the
// dummy driver's lateness shows there); with_device_period_ms = the mean plus one
// more period, which a double-buffered device holds before it plays (the
// goal: under 40 ms); period_ms = the device's period; callbacks_per_s while
// beeping and while silent (after the silence that puts the device to sleep).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "hosts/sdl/audio.h"
#include "hosts/shared/sleeper.h"

namespace {

constexpr int64_t kMsNs = 1'000'000;

void BM_SpeakerDelayAndWakeups(benchmark::State& state) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::request_fine_timers();
  for (auto _ : state) {
    pc::SdlSpeaker speaker;
    if (!speaker.open()) {
      state.SkipWithError("no sound device");
      return;
    }
    // Beeps for 3 s as the game makes them: a change, handed over at the
    // game's next sleep a few milliseconds on.
    const int64_t start = pc::monotonic_ns();
    int64_t t = start;
    for (int k = 0; t - start < 3'000 * kMsNs; ++k) {
      speaker.change(t, k % 2 == 0 ? 400U + static_cast<unsigned>(k % 7) * 50 : 0U);
      speaker.flush();
      t += 7 * kMsNs;
      pc::sleep_until_ns(t);
    }
    speaker.change(t, 0);
    speaker.flush();
    const double beeping_s = static_cast<double>(pc::monotonic_ns() - start) / 1e9;
    const uint64_t beeping = speaker.callbacks();
    // Silent: the device falls asleep after its silence, then wakes no more.
    const int64_t quiet = pc::monotonic_ns();
    while (!speaker.asleep() && pc::monotonic_ns() - quiet < 10'000 * kMsNs) {
      pc::sleep_until_ns(pc::monotonic_ns() + 10 * kMsNs);
    }
    const uint64_t asleep = speaker.callbacks();
    const int64_t silent_from = pc::monotonic_ns();
    pc::sleep_until_ns(silent_from + 2'000 * kMsNs);
    const double silent_s = static_cast<double>(pc::monotonic_ns() - silent_from) / 1e9;
    const double period_ms = speaker.period() * 1000.0 / pc::kSampleRate;
    state.counters["period_ms"] = period_ms;
    const double mean_ms =
        static_cast<double>(speaker.total_delay_ns()) / static_cast<double>(beeping) / 1e6;
    state.counters["to_device_ms"] = mean_ms;
    state.counters["longest_to_device_ms"] = static_cast<double>(speaker.longest_delay_ns()) / 1e6;
    state.counters["with_device_period_ms"] = mean_ms + period_ms;
    state.counters["callbacks_per_s_beeping"] = static_cast<double>(beeping) / beeping_s;
    state.counters["callbacks_per_s_silent"] =
        static_cast<double>(speaker.callbacks() - asleep) / silent_s;
    state.counters["fell_asleep_after_ms"] =
        static_cast<double>(pc::monotonic_ns() - quiet) / 1e6 - silent_s * 1000.0;
  }
}

}  // namespace

BENCHMARK(BM_SpeakerDelayAndWakeups)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
