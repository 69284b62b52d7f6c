// What one present of the window costs under SDL's dummy video driver (the
// framebuffer path scales on the CPU, the renderer path uploads a texture):
// after a sprite moved (the rows it spans) against the whole screen drawn
// and sent again (what a window shown again or resized costs, and what the
// renderer path paid at every present when it uploaded the whole texture).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "hosts/sdl/window.h"
#include "platform/gfx/gfx.h"

namespace {

std::vector<uint8_t> sprite() {
  std::vector<uint8_t> image = {15, 0, 15, 0};
  for (int k = 0; k < 64; ++k) image.push_back(static_cast<uint8_t>(0x1B + k));
  image.resize(gfx::imagesize(16, 16));
  return image;
}

// `renderer`: through SDL's software renderer; `whole`: every present draws
// and sends all of the screen.
void present(benchmark::State& state, bool renderer, bool whole) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no video");
    return;
  }
  {
    pc::SdlWindow window;
    pc::WindowConfig config;
    config.scale = 3;
    config.mute = true;
    if (!window.open(config, renderer, renderer)) {
      state.SkipWithError("no window");
    } else {
      gfx::reset_graphics();
      int16_t driver = 1, mode = 0;
      gfx::initgraph(&driver, &mode, "");
      gfx::setfillstyle(1, 1);
      gfx::bar(10, 10, 240, 160);
      const std::vector<uint8_t> ship = sprite();
      int64_t now = 1'000'000'000;
      int x = 20;
      gfx::putimage(x, 144, ship, gfx::kXorPut);
      for (auto _ : state) {
        gfx::putimage(x, 144, ship, gfx::kXorPut);
        x = x == 200 ? 20 : x + 1;
        gfx::putimage(x, 144, ship, gfx::kXorPut);
        if (whole) window.device_reset();
        now += window.refresh_ns();
        window.present_if_due(now, now);
      }
      state.counters["rows_a_present"] =
          static_cast<double>(window.sent().rows) / static_cast<double>(window.sent().presents);
      gfx::reset_graphics();
    }
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_PresentSpriteMovedFramebuffer(benchmark::State& state) { present(state, false, false); }
void BM_PresentWholeFramebuffer(benchmark::State& state) { present(state, false, true); }
void BM_PresentSpriteMovedRenderer(benchmark::State& state) { present(state, true, false); }
void BM_PresentWholeRenderer(benchmark::State& state) { present(state, true, true); }
BENCHMARK(BM_PresentSpriteMovedFramebuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWholeFramebuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSpriteMovedRenderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWholeRenderer)->Unit(benchmark::kMicrosecond);

}  // namespace
