// Costs of the PC services on the headless host: a whole game makes millions
// of beeps, and the hosts render the text screen whenever it changes.
#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/headless/host_headless.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace {

pc::HeadlessConfig quiet() {
  pc::HeadlessConfig config;
  config.echo_stdout = false;
  config.notes = false;
  return config;
}

void BM_Beep(benchmark::State& state) {
  pc::HeadlessHost host({}, quiet());
  pc::set_host(&host);
  for (auto _ : state) {
    pc::sound(300u + static_cast<unsigned>(pc::rand() % 500));
    pc::delay(1);
    pc::nosound();
  }
  pc::set_host(nullptr);
}
BENCHMARK(BM_Beep);

void BM_RenderTextScreen(benchmark::State& state) {
  gfx::closegraph();
  pc::reset_services();
  for (int k = 0; k < 25; ++k) pc::printf("\n Aperte qualquer tecla para iniciar");
  std::vector<uint8_t> pixels(pc::kTextCols * 8 * pc::kTextRows * 8);
  for (auto _ : state) {
    pc::render_text_screen(pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderTextScreen);

void BM_GraphicsConsoleLine(benchmark::State& state) {
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  pc::reset_services();
  for (auto _ : state) pc::printf("\x1b[18;1fEntre seu nome : ABCDEFGHIJKLMNOPQRSTU");
  gfx::closegraph();
}
BENCHMARK(BM_GraphicsConsoleLine);

}  // namespace
