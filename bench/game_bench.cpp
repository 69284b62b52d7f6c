// Whole games on the headless host, as fast as the machine goes: a game lost
// in five waves with nobody at the keys, and a game won in 50 waves by a
// player that steers under each enemy and fires. Figures: frames a second of
// real time, and how many times faster than the game's own (virtual) time.
//   velnox_bench --benchmark_filter=Game
// Needs the built VELNOX.BMP (in the current folder or beside the bench's
// folder, as the build leaves it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/script.h"
#include "game/flow.h"
#include "game/state.h"
#include "hosts/headless/host_headless.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "screens/playfield.h"

namespace {

namespace v = velnox;

int frames = 0;
void count_frame() { ++frames; }

bool load_sprites() {
  std::filesystem::path path = "VELNOX.BMP";
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    path = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() /
           "VELNOX.BMP";
  }
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(v::draw), sizeof v::draw);
  return in.gcount() == static_cast<std::streamsize>(sizeof v::draw);
}

// Under each enemy, then fire; nothing once the game is won.
uint8_t player() {
  if (v::die >= 50) return 0;
  const float off = v::xu - static_cast<float>(v::xa);
  if (off > 3.0f) return 1;
  if (off < -3.0f) return 2;
  return 8;
}

void run_game(benchmark::State& state, bool playing, int want_waves) {
  int64_t total_frames = 0;
  int64_t virtual_ms = 0;
  double real_s = 0.0;
  for (auto _ : state) {
    pc::set_host(nullptr);
    gfx::reset_graphics();
    pc::reset_services();
    v::reset_state();
    pc::HeadlessConfig config;
    config.echo_stdout = false;
    config.notes = false;
    pc::HeadlessHost host(pc::Script{}, config);
    if (playing) host.set_flags_source(player);
    pc::set_host(&host);
    int16_t driver = 1, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    if (!load_sprites()) {
      state.SkipWithError("VELNOX.BMP not found");
      pc::set_host(nullptr);
      return;
    }
    v::gr = 10;
    v::df = 0;
    v::Phase();
    frames = 0;
    v::after_frame = count_frame;
    const int64_t start_ms = host.now_ms();
    const auto start = std::chrono::steady_clock::now();
    try {
      v::play_game();  // ends at the final key wait: no key is left
    } catch (const pc::ExitRequest&) {
    }
    real_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    virtual_ms += host.now_ms() - start_ms;
    total_frames += frames;
    v::after_frame = nullptr;
    const int waves = v::die + (5 - v::nd);
    if (waves != want_waves && !(playing && v::die == 50)) {
      state.SkipWithError(("the game took " + std::to_string(waves) + " waves").c_str());
    }
    gfx::closegraph();
    pc::set_host(nullptr);
  }
  state.counters["frames_per_s"] = static_cast<double>(total_frames) / real_s;
  state.counters["frames_per_game"] =
      static_cast<double>(total_frames) / static_cast<double>(state.iterations());
  state.counters["x_game_time"] = static_cast<double>(virtual_ms) / 1000.0 / real_s;
}

void BM_Game_LostInFiveWaves(benchmark::State& s) { run_game(s, false, 5); }
void BM_Game_WonInFiftyWaves(benchmark::State& s) { run_game(s, true, 50); }

}  // namespace

BENCHMARK(BM_Game_LostInFiveWaves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Game_WonInFiftyWaves)->Unit(benchmark::kMillisecond)->UseRealTime();
