// The window host's tempo on Windows (bench/tempo_wine.sh runs it under wine
// on Xvfb): 119 frames of delay(10), each after a pixel drawn and a beep
// begun, as the game's play at 10 ms does, should take 1.19 s. Prints each
// round's ratio of elapsed to ideal time as key=value lines; round 0 warms
// up (wine compiles its shaders and the window settles during the first
// second or two) and is left out of the worst.
//   velnox_tempo.exe [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "hosts/sdl/host_sdl.h"
#include "hosts/shared/sleeper.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/pc.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  constexpr int kWaits = 119;
  constexpr unsigned kMs = 10;
  std::unique_ptr<pc::Host> host = pc::make_sdl_host(pc::WindowConfig{});
  if (!host) {
    std::fprintf(stderr, "velnox_tempo: no window\n");
    return 1;
  }
  pc::set_host(host.get());
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  double worst = 0;
  for (int round = 0; round <= rounds; ++round) {
    // A flag read at both ends: the host runs ahead of real time between
    // input reads, and the game's next read sees the tempo.
    pc::keyflags();
    const int64_t start = pc::monotonic_ns();
    for (int k = 0; k < kWaits; ++k) {
      gfx::putpixel(k % 320, (k / 320) % 200, 1 + k % 3);
      pc::sound(300 + static_cast<unsigned>(k % 500));
      pc::delay(kMs);
      pc::nosound();
    }
    pc::keyflags();
    const double ratio = static_cast<double>(pc::monotonic_ns() - start) / (kWaits * kMs * 1e6);
    const double off = ratio > 1 ? ratio - 1 : 1 - ratio;
    if (round > 0 && off > worst) worst = off;
    std::printf("round=%d ratio=%.4f\n", round, ratio);
    std::fflush(stdout);
  }
  std::printf("worst_off_%%=%.2f\n", 100 * worst);
  gfx::closegraph();
  pc::set_host(nullptr);
  host->shutdown(0);
  return 0;
}
