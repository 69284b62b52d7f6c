// Speed of the graphics layer's operations in the sizes the game uses them:
// the beam's pixel reads and writes, the explosion's 17 x 17 squares, the
// sprites, the curtain's lines and the texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/gfx/gfx.h"

namespace {

void open() {
  gfx::reset_graphics();
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
}

// One beam row pass: read a pixel, then paint it.
void BM_GetPutPixel(benchmark::State& state) {
  open();
  int y = 0, c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gfx::getpixel(100, y));
    gfx::putpixel(100, y, c);
    y = y == 199 ? 0 : y + 1;
    c = (c + 1) & 3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPutPixel);

void BM_Bar(benchmark::State& state) {
  open();
  const int side = static_cast<int>(state.range(0));
  int c = 0;
  for (auto _ : state) {
    gfx::setfillstyle(1, c++ & 3);
    gfx::bar(0, 0, side - 1, std::min(side, 200) - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Bar)->Arg(17)->Arg(320);  // an explosion square; the whole screen

void BM_PutImage(benchmark::State& state) {
  open();
  std::vector<uint8_t> img(gfx::imagesize(16, 16), 0x6C);
  img[0] = 15, img[1] = 0, img[2] = 15, img[3] = 0;
  const int op = static_cast<int>(state.range(0));
  for (auto _ : state) gfx::putimage(152, 144, img, op);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutImage)->Arg(gfx::kCopyPut)->Arg(gfx::kXorPut)->Arg(gfx::kOrPut);

void BM_Line(benchmark::State& state) {
  open();
  int k = 0;
  for (auto _ : state) {
    gfx::line(0, k, 319, 199 - k);
    k = k == 199 ? 0 : k + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Line);

void BM_OutText(benchmark::State& state, int font, int dir, int size, const char* text) {
  open();
  gfx::settextstyle(font, dir, size);  // loads the font outside the timing
  for (auto _ : state) gfx::outtextxy(dir ? 270 : 40, dir ? 0 : 10, text);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_OutText, triplex3, gfx::kTriplexFont, 0, 3, "KVO TARVELMONDI");
BENCHMARK_CAPTURE(BM_OutText, gothic8, gfx::kGothicFont, 0, 8, "30 anos");
BENCHMARK_CAPTURE(BM_OutText, triplex2_vertical, gfx::kTriplexFont, 1, 2, "KVO TARVELMONDI");
BENCHMARK_CAPTURE(BM_OutText, face8x8, gfx::kDefaultFont, 0, 1, "SCORE :");

void BM_TextWidth(benchmark::State& state) {
  open();
  gfx::settextstyle(gfx::kGothicFont, 0, 4);
  for (auto _ : state) benchmark::DoNotOptimize(gfx::textwidth("Escolha a dificuldade"));
}
BENCHMARK(BM_TextWidth);

}  // namespace
