// The program: reads the command line, sets up the host (a window, or the
// headless host), runs the game and ends with its status.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/flow.h"
#include "platform/host.h"
#include "platform/host_headless.h"
#include "platform/host_sdl.h"
#include "platform/options.h"
#include "platform/pc.h"
#include "platform/script.h"

namespace {

// Gives nullptr after one error line when the script can't be loaded or an output can't be opened;
// main then ends with 2 before the game starts.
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const pc::ParseResult parsed = pc::parse_options(args);
  // A set exit_status ends the run here even when it is 0: the message then goes to stdout,
  // otherwise to stderr with a newline added.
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
    host = pc::make_sdl_host(options);
    if (!host) return 1;  // no display: make_sdl_host has said so
  }

  // The services reach the host through this pointer, which doesn't own it, so it is set before
  // the game starts.
  pc::set_host(host.get());
  int status = 0;
  try {
    status = velnox::main();
  } catch (const pc::ExitRequest& request) {
    // An exit request joins the normal return here, so shutdown gets the status either way.
    status = request.status;
  }
  host->shutdown(status);
  // Cleared before the host is destroyed at return, so that host() can't give a dangling pointer.
  pc::set_host(nullptr);
  return status;
}
