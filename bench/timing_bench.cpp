// Tempo and cost of the waits in real time: 10,000 consecutive delay(1)
// should take 10 s and 119 frames of delay(10) 1.19 s, each within 1 %,
// while the waiting costs next to nothing of a core. Measured on the
// machine's sleeper alone (sleeps to absolute deadlines one wait apart), and
// through the windowed host itself (SDL's dummy video and sound drivers, so
// no display is needed). A plain relative sleep is measured beside them for
// comparison.
//   velnox_bench --benchmark_filter=Delay
// Counters: ratio = elapsed / ideal; game_thread_cpu_% and process_cpu_% =
// CPU time over elapsed time, in % of one core.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/options.h"
#include "hosts/sdl/host_sdl.h"
#include "hosts/shared/sleeper.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/pc.h"

namespace {

int64_t cpu_ns(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Runs `waits` calls of wait_one() and reports the figures; sync() (if
// given) runs before and after, as an input read that the waits lead to.
template <typename F>
void measure(benchmark::State& state, int waits, unsigned ms, F wait_one,
             void (*sync)() = nullptr) {
  for (auto _ : state) {
    if (sync != nullptr) sync();
    const int64_t cpu_thread = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
    const int64_t cpu_process = cpu_ns(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t start = pc::monotonic_ns();
    for (int k = 0; k < waits; ++k) wait_one(k);
    if (sync != nullptr) sync();
    const double elapsed = static_cast<double>(pc::monotonic_ns() - start);
    const double ideal = static_cast<double>(waits) * ms * 1e6;
    state.counters["ratio"] = elapsed / ideal;
    state.counters["game_thread_cpu_%"] =
        100.0 * static_cast<double>(cpu_ns(CLOCK_THREAD_CPUTIME_ID) - cpu_thread) / elapsed;
    state.counters["process_cpu_%"] =
        100.0 * static_cast<double>(cpu_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu_process) / elapsed;
  }
}

// Sleeps to absolute deadlines one wait apart, as the window host's pacing
// sets them, so that a late wake-up is not added to the next wait.
void run_sleeper(benchmark::State& state, int waits, unsigned ms,
                 const std::function<void(int64_t)>& sleep_until) {
  pc::request_fine_timers();
  int64_t deadline = pc::monotonic_ns();
  measure(state, waits, ms, [&](int) {
    deadline += static_cast<int64_t>(ms) * 1'000'000;
    sleep_until(deadline);
  });
}

// The same with a sleeper that never spins: the difference in CPU is what
// the final spin of the real sleeper costs.
void sleep_without_spin(int64_t deadline) {
  timespec ts{static_cast<time_t>(deadline / 1'000'000'000),
              static_cast<long>(deadline % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

void run_plain(benchmark::State& state, int waits, unsigned ms) {
  measure(state, waits, ms, [&](int) {
    timespec ts{0, static_cast<long>(ms) * 1'000'000};
    nanosleep(&ts, nullptr);
  });
}

// Through the windowed host; with `drawing`, a pixel changes before every
// wait, so the host also presents at the display's rate meanwhile.
void run_host(benchmark::State& state, int waits, unsigned ms, bool drawing) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<pc::Host> host = pc::make_sdl_host(pc::WindowConfig{});
  if (!host) {
    state.SkipWithError("no window");
    return;
  }
  pc::set_host(host.get());
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  // The host runs ahead of real time between input reads: a flag read at
  // both ends gives the tempo the game's next read sees.
  measure(
      state, waits, ms,
      [&](int k) {
        if (drawing) gfx::putpixel(k % 320, (k / 320) % 200, 1 + k % 3);
        if (drawing) pc::sound(300 + static_cast<unsigned>(k % 500));
        pc::delay(ms);
        if (drawing) pc::nosound();
      },
      [] { pc::keyflags(); });
  gfx::closegraph();
  pc::set_host(nullptr);
  host->shutdown(0);
}

void BM_Delay1_Plain(benchmark::State& s) { run_plain(s, 10'000, 1); }
void BM_Delay1_Sleeper(benchmark::State& s) { run_sleeper(s, 10'000, 1, pc::sleep_until_ns); }
void BM_Delay1_SleeperNoSpin(benchmark::State& s) { run_sleeper(s, 10'000, 1, sleep_without_spin); }
void BM_Delay1_SdlHost(benchmark::State& s) { run_host(s, 10'000, 1, false); }
void BM_Delay1_SdlHostDrawingAndBeeping(benchmark::State& s) { run_host(s, 10'000, 1, true); }
void BM_Delay10x119_Plain(benchmark::State& s) { run_plain(s, 119, 10); }
void BM_Delay10x119_Sleeper(benchmark::State& s) { run_sleeper(s, 119, 10, pc::sleep_until_ns); }
void BM_Delay10x119_SdlHost(benchmark::State& s) { run_host(s, 119, 10, true); }

}  // namespace

#define VELNOX_TIMING(name) \
  BENCHMARK(name)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)
VELNOX_TIMING(BM_Delay1_Plain);
VELNOX_TIMING(BM_Delay1_Sleeper);
VELNOX_TIMING(BM_Delay1_SleeperNoSpin);
VELNOX_TIMING(BM_Delay1_SdlHost);
VELNOX_TIMING(BM_Delay1_SdlHostDrawingAndBeeping);
VELNOX_TIMING(BM_Delay10x119_Plain);
VELNOX_TIMING(BM_Delay10x119_Sleeper);
VELNOX_TIMING(BM_Delay10x119_SdlHost);
