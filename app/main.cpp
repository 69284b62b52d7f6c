// The program: reads the command line, sets up the host (a window, or the
// headless host) and the record and trace when asked for, runs the game and
// ends with its status: 0, or 1 without a display, 2 for bad options or
// files that cannot be made, 3 when an output could not be written whole.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_id.h"
#include "app/interrupt.h"
#include "app/options.h"
#include "app/recorder.h"
#include "app/script.h"
#include "game/flow.h"
#include "game/trace.h"
#include "hosts/headless/host_headless.h"
#include "hosts/sdl/host_sdl.h"
#include "hosts/shared/outputs.h"
#include "hosts/shared/stop.h"
#include "platform/gfx/hershey.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace {

namespace fs = std::filesystem;

// A run whose requested output could not be written whole ends with this.
constexpr int kOutputFailed = 3;

struct Named {
  std::string option;  // "--trace", or what the input is
  std::string path;
};

// Two outputs on one file, or an output on a file the run reads, would lose
// one of them: refused before anything is opened. A record may replace its
// own script (a regular file): it is written beside it and takes its place
// at the end.
bool files_apart(const pc::Options& o, bool& record_replaces_script) {
  record_replaces_script = false;
  std::vector<Named> outputs;
  for (const Named& n : {Named{"--record", o.record}, Named{"--trace", o.trace},
                         Named{"--sound-log", o.sound_log}, Named{"--wav", o.wav}}) {
    if (!n.path.empty()) outputs.push_back(n);
  }
  if (outputs.empty()) return true;
  std::vector<Named> inputs;
  if (!o.script.empty()) inputs.push_back({"--script", o.script});
  const std::string pictures = pc::data_file_path("VELNOX.BMP");
  if (!pictures.empty()) inputs.push_back({"the pictures", pictures});
  for (int font = 1; font <= 4; ++font) {
    const std::string file = gfx::hershey::font_file(font);
    if (!file.empty()) inputs.push_back({"a font", file});
  }

  auto refuse = [](const Named& a, const Named& b) {
    std::fprintf(stderr, "velnox: %s %s and %s %s are the same file\n", a.option.c_str(),
                 pc::shown(a.path).c_str(), b.option.c_str(), pc::shown(b.path).c_str());
    return false;
  };
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const std::optional<pc::FileId> id = pc::file_id(outputs[k].path);
    if (!id || id->device) continue;  // what cannot be made is said when it is opened
    for (std::size_t j = 0; j < k; ++j) {
      if (pc::file_id(outputs[j].path) == id) return refuse(outputs[j], outputs[k]);
    }
    for (const Named& input : inputs) {
      if (pc::file_id(input.path) != id) continue;
      struct stat script {};
      if (outputs[k].option == "--record" && input.option == "--script" &&
          ::stat(input.path.c_str(), &script) == 0 && S_ISREG(script.st_mode)) {
        record_replaces_script = true;
        continue;
      }
      return refuse(outputs[k], input);
    }
  }
  return true;
}

// Ends a run stopped before it began (a stop signal while the script was
// read): as at a key wait, with status 0.
int end_before_the_run() {
  std::fputs("velnox: interrupted; ending\n", stderr);
  return 0;
}

std::unique_ptr<pc::HeadlessHost> make_headless(const pc::Options& options) {
  pc::Script script;
  std::string error;
  if (!options.script.empty() && !pc::load_script(options.script, script, error)) {
    if (pc::stop_requested()) return nullptr;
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

// --trace: a header line, then a line after every frame, written at once so
// that a run ended by closing the window keeps its frames.
pc::LineFile trace;

void write_trace_line() { trace.write(velnox::trace_line()); }

bool open_trace(const std::string& path) {
  std::string error;
  if (!trace.open(path, "the trace", true, error)) {
    std::fprintf(stderr, "velnox: %s\n", error.c_str());
    return false;
  }
  trace.write(velnox::trace_header());
  if (trace.failed()) return false;  // said by the trace file
  velnox::after_frame = write_trace_line;
  return true;
}

// False when the trace could not be written whole.
bool close_trace() {
  velnox::after_frame = nullptr;
  return trace.close();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const pc::ParseResult parsed = pc::parse_options(args);
  if (parsed.exit_status) {
    if (*parsed.exit_status != 0) {
      std::fprintf(stderr, "%s\n", parsed.message.c_str());
      return *parsed.exit_status;
    }
    std::fputs(parsed.message.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      std::fputs("velnox: standard output: cannot write\n", stderr);
      return kOutputFailed;
    }
    return 0;
  }
  const pc::Options& options = parsed.options;
  pc::catch_stop_signals();

  bool record_replaces_script = false;
  if (!files_apart(options, record_replaces_script)) return 2;

  std::unique_ptr<pc::Host> host;
  pc::HeadlessHost* headless = nullptr;
  if (options.headless) {
    std::unique_ptr<pc::HeadlessHost> made = make_headless(options);
    if (!made) return pc::stop_requested() ? end_before_the_run() : 2;
    headless = made.get();
    host = std::move(made);
  } else {
    pc::WindowConfig window;
    window.scale = options.scale;
    window.fullscreen = options.fullscreen;
    window.square_pixels = options.square_pixels;
    window.mute = options.mute;
    host = pc::make_sdl_host(window);
    if (!host) return 1;  // no display: make_sdl_host has said so
  }

  // Opened once the script is read. A record that replaces its script is
  // written beside it and renamed over it at the end.
  pc::Recorder recorder;
  if (!options.record.empty()) {
    std::string error;
    recorder.set_skip_intro(options.skip_intro);
    if (!recorder.open(options.record, record_replaces_script, error)) {
      std::fprintf(stderr, "velnox: %s\n", error.c_str());
      return 2;
    }
    pc::set_input_log(&recorder);
  }
  if (!options.trace.empty() && !open_trace(options.trace)) {
    pc::set_input_log(nullptr);
    recorder.abandon();
    return 2;
  }

  velnox::skip_intro = options.skip_intro;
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
  bool failed = headless != nullptr && headless->outputs_failed();
  if (!recorder.close()) failed = true;
  if (!close_trace()) failed = true;
  if (failed && status == 0) status = kOutputFailed;
  return status;
}
