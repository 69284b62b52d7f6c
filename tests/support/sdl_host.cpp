// The window host's start and end for its tests.
#include "tests/support/sdl_host.h"

#include <cstdlib>
#include <sstream>

#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "tests/support/harness.h"
#include "tests/support/sdl_events.h"

namespace velnox_test {

// Brings a window host up and down around a test and reads back what it took in. The dummy drivers
// have to be set before the host is made, and end_sdl_host puts the graphics and services back for
// the next test. The caller owns the host, while the pc layer is only given a plain pointer to it.
void use_dummy_drivers() {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  gfx::closegraph();
  pc::reset_services();
}

std::unique_ptr<pc::Host> start_sdl_host(const pc::WindowConfig& config, pc::HostClock* clock) {
  std::unique_ptr<pc::Host> host = pc::make_sdl_host(config, clock);
  if (host) pc::set_host(host.get());
  return host;
}

SDL_Window* host_window() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  return window;
}

void end_sdl_host(std::unique_ptr<pc::Host>& host) {
  // The current host is cleared first, so that pointer never outlasts the object.
  pc::set_host(nullptr);
  if (host) host->shutdown(0);
  host.reset();
  gfx::closegraph();
  pc::reset_services();
}

void settle(pc::Host& host) {
  host.wait(20);
  host.flags();
}

std::vector<int> typed_codes(pc::Host& host) {
  settle(host);
  std::vector<int> got;
  // The keys under test are taken in before the marker is pushed, so it comes last; "~" itself
  // cannot be one of them.
  push_text("~");
  settle(host);
  for (int c = pc::getch(); c != '~'; c = pc::getch()) got.push_back(c);
  return got;
}

std::string replayed_keys(const std::string& record, int flag_reads) {
  Headless replay(record);
  std::string again;
  replay.run([&again, flag_reads] {
    std::ostringstream out;
    out << pc::getch() << " ";
    for (int k = 0; k < flag_reads; ++k) out << int{pc::keyflags()} << " ";
    out << pc::getch();
    again = out.str();
  });
  return again;
}

}  // namespace velnox_test
