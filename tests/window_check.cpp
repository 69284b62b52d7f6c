// The window host on a real display, driven from outside: it opens the
// window at the given scale with the whole graphics screen in colour 3, then
// on each line of standard input keeps the host's waits going for a tenth of
// a second (so that keys typed into the display are taken and the screen is
// shown) and answers "shown"; the caller asks again until the display shows
// what it waits for. End of input ends it with status 0.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hosts/sdl/host_sdl.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/pc.h"

int main(int argc, char** argv) {
  pc::WindowConfig config;
  config.scale = argc > 1 ? std::atoi(argv[1]) : 4;
  config.mute = true;
  std::unique_ptr<pc::Host> host = pc::make_sdl_host(config);
  if (!host) return 1;
  pc::set_host(host.get());
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  gfx::setfillstyle(1, 3);
  gfx::bar(0, 0, gfx::kWidth - 1, gfx::kHeight - 1);
  int status = 0;
  try {
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      for (int k = 0; k < 5; ++k) host->wait(20);
      std::puts("shown");
      std::fflush(stdout);
    }
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  host->shutdown(status);
  pc::set_host(nullptr);
  return status;
}
