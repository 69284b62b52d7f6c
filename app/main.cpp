// The program: reads the command line, sets up the host (a window, or the
// headless host) and the record and trace when asked for, runs the game and
// ends with its status.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/interrupt.h"
#include "app/options.h"
#include "app/recorder.h"
#include "app/script.h"
#include "game/flow.h"
#include "game/trace.h"
#include "hosts/headless/host_headless.h"
#include "hosts/sdl/host_sdl.h"
#include "platform/pc/host.h"
#include "platform/pc/pc.h"

namespace {

std::unique_ptr<pc::Host> make_headless(const pc::Options& options) {
  pc::Script script;
  std::string error;
  if (!options.script.empty() && !pc::load_script(options.script, script, error)) {
    std::fprintf(stderr, "velnox: %s\n", error.c_str());
    return nullptr;
  }
  pc::HeadlessConfig config;
  if (options.clock_set) config.clock = options.clock;
  config.shots = options.shots;
  config.sound_log = options.sound_log;
  config.wav = options.wav;
  auto host = std::make_unique<pc::HeadlessHost>(std::move(script), std::move(config));
  if (!host->open_outputs(error)) {
    std::fprintf(stderr, "velnox: %s\n", error.c_str());
    return nullptr;
  }
  return host;
}

// --trace: a header line, then a line after every frame, flushed at once so
// that a run ended by closing the window keeps its frames.
struct Trace {
  std::FILE* file = nullptr;
  std::string path;
  bool failed = false;
};
Trace trace;

void write_trace(const std::string& text) {
  if (std::fputs(text.c_str(), trace.file) == EOF || std::fflush(trace.file) != 0) {
    trace.failed = true;
  }
}

void write_trace_line() { write_trace(velnox::trace_line()); }

bool open_trace(const std::string& path) {
  trace.path = path;
  trace.file = std::fopen(path.c_str(), "wb");
  if (trace.file == nullptr) {
    std::fprintf(stderr, "velnox: %s: cannot write the trace\n", path.c_str());
    return false;
  }
  write_trace(velnox::trace_header());
  velnox::after_frame = write_trace_line;
  return true;
}

void close_trace() {
  if (trace.file == nullptr) return;
  velnox::after_frame = nullptr;
  if (std::fclose(trace.file) != 0) trace.failed = true;
  trace.file = nullptr;
  if (trace.failed) {
    std::fprintf(stderr, "velnox: %s: cannot write the trace\n", trace.path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const pc::ParseResult parsed = pc::parse_options(args);
  if (parsed.exit_status) {
    std::fputs(parsed.message.c_str(), *parsed.exit_status == 0 ? stdout : stderr);
    if (*parsed.exit_status != 0) std::fputc('\n', stderr);
    return *parsed.exit_status;
  }
  const pc::Options& options = parsed.options;

  std::unique_ptr<pc::Host> host;
  if (options.headless) {
    host = make_headless(options);
    if (!host) return 2;
  } else {
    pc::WindowConfig window;
    window.scale = options.scale;
    window.fullscreen = options.fullscreen;
    window.square_pixels = options.square_pixels;
    window.mute = options.mute;
    host = pc::make_sdl_host(window);
    if (!host) return 1;  // no display: make_sdl_host has said so
  }
  pc::catch_interrupt();

  // Opened once the script is read, so that a record may replace its script.
  pc::Recorder recorder;
  if (!options.record.empty()) {
    std::string error;
    if (!recorder.open(options.record, error)) {
      std::fprintf(stderr, "velnox: %s\n", error.c_str());
      return 2;
    }
    pc::set_input_log(&recorder);
  }
  if (!options.trace.empty() && !open_trace(options.trace)) {
    pc::set_input_log(nullptr);
    return 2;
  }

  pc::set_host(host.get());
  int status = 0;
  try {
    velnox::main();  // never returns: the run ends through pc::exit
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  host->shutdown(status);
  pc::set_host(nullptr);
  pc::set_input_log(nullptr);
  recorder.close();
  close_trace();
  return status;
}
