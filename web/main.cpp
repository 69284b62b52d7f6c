// The page's front end: the page's script starts a run (with or without a
// scripted input and a frame trace) and gets its exit status back; between
// runs it may time the host's pacing of delays. Each run starts from a fresh
// program: graphics, the PC services and the game state back at their start.
#include <memory>
#include <string>

#include "app/script.h"
#include "game/flow.h"
#include "game/state.h"
#include "game/trace.h"
#include "web/host_web.h"
#include "web/web_data.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/input_log.h"
#include "platform/pc/pc.h"

namespace {

// Tells the host when gets reads a line, so that the page offers its text
// field for the name.
class LineWatch final : public pc::InputLog {
 public:
  explicit LineWatch(pc::WebHost& host) : host_(host) {}
  void key(pc::KeyPress) override {}
  void begin_line(std::size_t) override { host_.line_input(true); }
  void end_line() override { host_.line_input(false); }
  void flags(uint8_t) override {}
  void time(int64_t) override {}

 private:
  pc::WebHost& host_;
};

void trace_frame() {
  std::string line = velnox::trace_line();
  while (!line.empty() && line.back() == '\n') line.pop_back();
  pc::web_trace_line(line);
}

bool running = false;

}  // namespace

// The page calls these two (web/CMakeLists.txt exports them).
extern "C" {

// One run of the program. `script` is the --script text, or null for the
// page's own input only; `clock` is where the clock starts when has_clock is
// set; skip_intro as --skip-intro. Returns the exit status (2 for a script
// that does not parse).
int velnox_run(const char* script, int has_clock, double clock, int trace, int test,
               int skip_intro) {
  if (running) return 2;
  pc::WebConfig config;
  if (script != nullptr) {
    std::string error;
    if (!pc::parse_script(script, config.script, error)) {
      pc::web_report_error("script: " + error);
      return 2;
    }
    config.scripted = true;
  }
  config.clock_set = has_clock != 0;
  config.clock = static_cast<int64_t>(clock);
  config.test = test != 0;

  running = true;
  gfx::reset_graphics();
  pc::reset_services();
  velnox::reset_state();
  velnox::skip_intro = skip_intro != 0;
  pc::install_web_data();
  auto host = std::make_unique<pc::WebHost>(std::move(config));
  LineWatch lines(*host);
  pc::set_host(host.get());
  pc::set_input_log(&lines);
  if (trace != 0) {
    std::string header = velnox::trace_header();
    while (!header.empty() && header.back() == '\n') header.pop_back();
    pc::web_trace_line(header);
    velnox::after_frame = trace_frame;
  }
  int status = 0;
  try {
    status = velnox::main();
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  host->shutdown(status);
  velnox::after_frame = nullptr;
  pc::set_input_log(nullptr);
  pc::set_host(nullptr);
  running = false;
  return status;
}

// n calls of delay(ms) through the host's pacing, outside any run: the real
// milliseconds they took, or -1 while a run is going.
double velnox_delays(int n, int ms) {
  if (running) return -1;
  running = true;
  pc::WebHost host(pc::WebConfig{});
  pc::set_host(&host);
  const double start = pc::web_now_ms();
  for (int k = 0; k < n; ++k) pc::delay(static_cast<unsigned>(ms));
  // The last wait ends when real time has caught up with the game's clock.
  pc::keyflags();
  const double took = pc::web_now_ms() - start;
  pc::set_host(nullptr);
  running = false;
  return took;
}

}  // extern "C"
