// Speed of the PNG writer on the pictures it is given: a game screen, the
// text screen and a screen of noise (the worst a 320 x 200 screen can be).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "hosts/shared/png_encode.h"
#include "hosts/shared/shown_screen.h"
#include "platform/gfx/gfx.h"

namespace {

// A screen like the game's: the playfield, texts around it, a few sprites' worth of dots.
std::vector<uint8_t> game_screen() {
  gfx::reset_graphics();
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  gfx::setfillstyle(1, 1);
  gfx::bar(0, 0, 319, 199);
  gfx::setfillstyle(1, 0);
  gfx::bar(10, 10, 240, 160);
  gfx::setcolor(2);
  for (int k = 0; k < 8; ++k) gfx::outtextxy(250, 20 + 20 * k, "SCORE 100");
  for (int k = 0; k < 400; ++k) gfx::putpixel(20 + k % 200, 20 + k / 3, k % 4);
  std::vector<uint8_t> pixels(gfx::screen(), gfx::screen() + gfx::kWidth * gfx::kHeight);
  gfx::reset_graphics();
  return pixels;
}

void encode(benchmark::State& state, const std::vector<uint8_t>& pixels, int width, int height,
            std::span<const uint8_t[3]> palette) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> file = pc::encode_indexed_png(pixels.data(), width, height, palette);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height);
}

void BM_PngGameScreen(benchmark::State& state) {
  encode(state, game_screen(), gfx::kWidth, gfx::kHeight,
         std::span<const uint8_t[3]>(gfx::kPalette));
}
BENCHMARK(BM_PngGameScreen)->Unit(benchmark::kMicrosecond);

void BM_PngTextScreen(benchmark::State& state) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(pc::kTextWidth) * pc::kTextHeight);
  for (std::size_t k = 0; k < pixels.size(); ++k)
    pixels[k] = ((k % 640) / 8 + k / 640 / 8) % 3 == 0 && k % 3 != 0;
  encode(state, pixels, pc::kTextWidth, pc::kTextHeight, pc::kTextPalette);
}
BENCHMARK(BM_PngTextScreen)->Unit(benchmark::kMicrosecond);

void BM_PngNoise(benchmark::State& state) {
  std::mt19937 gen(1);
  std::vector<uint8_t> pixels(static_cast<std::size_t>(gfx::kWidth) * gfx::kHeight);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(gen() % 4);
  encode(state, pixels, gfx::kWidth, gfx::kHeight, std::span<const uint8_t[3]>(gfx::kPalette));
}
BENCHMARK(BM_PngNoise)->Unit(benchmark::kMicrosecond);

}  // namespace
