// The CPU scaler's cost for the whole 320 x 200 screen into the window sizes
// it meets: a whole multiple (nearest neighbour only) and 4:3 frames whose
// rows take one smooth step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "hosts/sdl/scaler.h"

namespace {

void scale_whole_screen(benchmark::State& state, int out_w, int out_h, bool square) {
  constexpr int kW = 320, kH = 200;
  std::vector<uint8_t> src(kW * kH);
  for (int k = 0; k < kW * kH; ++k)
    src[static_cast<std::size_t>(k)] = static_cast<uint8_t>((k * 7 + k / kW) % 4);
  const uint32_t palette[4] = {0xFF000000U, 0xFF55FFFFU, 0xFFFF55FFU, 0xFFFFFFFFU};
  std::vector<uint32_t> out(static_cast<std::size_t>(out_w) * static_cast<std::size_t>(out_h));
  pc::Scaler scaler;
  scaler.configure(out_w, out_h, kW, kH, square);
  for (auto _ : state) {
    scaler.draw(src.data(), palette, out.data(), out_w, 0, 0, kW - 1, kH - 1);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["Mpixels/s"] = benchmark::Counter(static_cast<double>(out_w) * out_h,
                                                   benchmark::Counter::kIsIterationInvariantRate,
                                                   benchmark::Counter::kIs1000);
}

BENCHMARK_CAPTURE(scale_whole_screen, square_960x600, 960, 600, true);
BENCHMARK_CAPTURE(scale_whole_screen, four_by_three_960x720, 960, 720, false);
BENCHMARK_CAPTURE(scale_whole_screen, four_by_three_1280x960, 1280, 960, false);

}  // namespace
