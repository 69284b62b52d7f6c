// The program: reads the command line, sets up the host (a window, or the
// headless host) and the record and trace when asked for, runs the game and
// ends with its status: 0, or 1 without a display, 2 for bad options or
// files that cannot be made, 3 when an output could not be written whole.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <new>
#include <string>
#include <vector>

#include "app/game_cut.h"
#include "app/interrupt.h"
#include "app/kept_commands.h"
#include "app/kept_games.h"
#include "app/options.h"
#include "app/replay_start.h"
#include "app/recorder.h"
#include "app/run_files.h"
#include "app/script_stream.h"
#include "app/settings.h"
#include "app/window_settings.h"
#include "game/flow.h"
#include "game/state.h"
#include "game/trace.h"
#include "hosts/headless/host_headless.h"
#include "hosts/sdl/host_sdl.h"
#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"
#include "hosts/shared/stop.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace {

// A run whose requested output could not be written whole ends with this.
constexpr int kOutputFailed = 3;

// The settings file: the window's own (or --settings FILE); the headless
// host reads one only when asked, so that tests and scripts run as ever.
pc::Settings read_settings(const pc::Options& options, pc::SettingsFile& file) {
  std::string path = options.settings;
  if (path.empty() && !options.headless) path = pc::default_settings_path();
  if (path.empty()) return {};
  std::string warning;
  pc::Settings settings = file.load(path, warning);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  return settings;
}

// Ends a run stopped before it began (a stop signal while the script was
// read): as at a key wait, with status 0.
int end_before_the_run() {
  std::fputs("velnox: interrupted; ending\n", stderr);
  return 0;
}

// The script, read as the run takes it.
pc::ScriptStream script_stream;

// Set once the game runs: running out of memory then ends with status 3.
bool run_started = false;

void feed(pc::HeadlessHost& host, pc::Script& got) {
  host.add_keys(got.keys);
  for (const pc::HoldItem& h : got.holds) host.add_hold(h.flags, h.reads);
  for (const int64_t t : got.times) host.add_time(t);
  got = pc::Script{};
}

void read_more(pc::HeadlessHost& host, pc::HeadlessHost::Input input) {
  using Want = pc::ScriptStream::Want;
  using Got = pc::ScriptStream::Got;
  constexpr Want kWants[] = {Want::kKey, Want::kHold, Want::kTime};
  const Want want = kWants[static_cast<int>(input)];
  const std::size_t held = host.input_held();
  const std::size_t room = held < pc::kScriptAhead ? pc::kScriptAhead - held : 0;
  pc::Script got;
  std::string error;
  const Got result = script_stream.more(want, got, room, error);
  feed(host, got);
  if (result == Got::kError) {
    std::fprintf(stderr, "velnox: %s\n", error.c_str());
    pc::exit(2);
  }
}

std::unique_ptr<pc::HeadlessHost> make_headless(const pc::Options& options, bool& skip_intro,
                                                bool on_stdout, pc::Script& start) {
  pc::Script first;
  std::string error;
  if (!options.script.empty()) {
    if (!script_stream.open(options.script, error)) {
      if (pc::stop_requested()) return nullptr;
      std::fprintf(stderr, "velnox: %s\n", error.c_str());
      return nullptr;
    }
    first = std::move(script_stream.first());
    start.record = first.record;
    start.carried = first.carried;
  }
  // A script that says how the intro goes: the command line must agree.
  if (first.skip_intro) {
    if (options.skip_intro && !*first.skip_intro) {
      std::fprintf(
          stderr, "velnox: %s: the script plays the intro; it cannot be played with --skip-intro\n",
          pc::shown(options.script).c_str());
      return nullptr;
    }
    skip_intro = *first.skip_intro;
  }
  pc::HeadlessConfig config;
  if (options.clock_set) config.clock = options.clock;
  config.shots = options.shots;
  config.sound_log = options.sound_log;
  config.wav = options.wav;
  // An output on standard output keeps it: the console text stays off it.
  config.echo_stdout = !on_stdout;
  auto host = std::make_unique<pc::HeadlessHost>(std::move(first), std::move(config));
  if (!options.script.empty()) {
    pc::HeadlessHost* h = host.get();
    host->set_more_input([h](pc::HeadlessHost::Input input) { read_more(*h, input); });
  }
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

// Finished games, kept as they end: their replays cut from the run's inputs.
pc::GameCutter* cutter = nullptr;
std::unique_ptr<pc::KeptGames> kept;
bool keep_failed = false;  // said once; the games go on

void keep(const std::optional<std::string>& replay, const pc::PlayedGame& game) {
  if (!replay || !kept) return;
  std::string error;
  if (!kept->keep(*replay, game, pc::local_date_now(), error) && !keep_failed) {
    keep_failed = true;
    std::fprintf(stderr, "velnox: %s; games are not kept in this run\n", error.c_str());
  }
}

void keep_finished_game() {
  const pc::PlayedGame game = pc::game_as_played(cutter->line_read());
  keep(cutter->round_begins(pc::start_items()), game);
}

// A run ended on a game's last screens (the window closed at "GAME OVER" or
// at the name's prompt) still finished that game: no wait lies between its
// last wave and those screens.
void keep_game_at_its_end() {
  if (cutter == nullptr || velnox::next_wave()) return;
  pc::PlayedGame game = pc::game_as_played(false);
  keep(cutter->cut_at_game_over(), game);
}

// --games, --link, --replay: the kept games and replays instead of a run.
std::optional<int> kept_command(const pc::Options& options, bool output_on_stdout) {
  if (options.games) return pc::print_games(options);
  if (!options.link.empty()) return pc::print_link(options);
  if (options.replay.empty()) return std::nullopt;
  if (!options.trace.empty() && !open_trace(options.trace)) return 2;
  const int status = options.headless ? pc::replay_headless(options, output_on_stdout)
                                      : pc::replay_in_window(options);
  const bool trace_ok = close_trace();
  return status == 0 && !trace_ok ? kOutputFailed : status;
}

// The program, once its standard descriptors are sure to be open.
int run(int argc, char** argv) {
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

  const pc::RunFiles files = pc::check_run_files(options);
  if (!files.ok) return 2;
  if (const std::optional<int> status = kept_command(options, files.output_on_stdout)) {
    return *status;
  }

  pc::SettingsFile settings_file;
  const pc::Settings settings = read_settings(options, settings_file);

  bool skip_intro = options.skip_intro;
  pc::Script start;  // what the script's first items set before the run
  std::unique_ptr<pc::Host> host;
  pc::HeadlessHost* headless = nullptr;
  if (options.headless) {
    std::unique_ptr<pc::HeadlessHost> made =
        make_headless(options, skip_intro, files.output_on_stdout, start);
    if (!made) return pc::stop_requested() ? end_before_the_run() : 2;
    headless = made.get();
    host = std::move(made);
  } else {
    pc::WindowConfig window = pc::window_config(options, settings);
    auto keeper = std::make_shared<pc::SettingsKeeper>(settings_file, window);
    window.changed = [keeper](const pc::WindowConfig& now) { keeper->changed(now); };
    host = pc::make_sdl_host(window);
    if (!host) return 1;  // no display: make_sdl_host has said so
  }

  // Opened once the script's first items are read. A record, like every
  // output on a regular file, is written beside its name and takes it at
  // the end (so it may replace its own script).
  pc::Recorder recorder;
  if (!options.record.empty()) {
    std::string error;
    recorder.set_skip_intro(skip_intro);
    if (!recorder.open(options.record, error)) {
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
  // Games finished in the window are kept; without one, only with --keep.
  const std::string kept_in = options.headless ? options.keep : pc::kept_folder(options);
  pc::GameCutter game_cutter(options.record.empty() ? nullptr : &recorder);
  if (!kept_in.empty()) {
    kept = std::make_unique<pc::KeptGames>(kept_in);
    cutter = &game_cutter;
    pc::set_input_log(&game_cutter);
    velnox::before_round = keep_finished_game;
  }

  velnox::skip_intro = skip_intro;
  pc::set_script_start(start);
  pc::set_host(host.get());
  run_started = true;
  int status = 0;
  try {
    velnox::main();  // never returns: the run ends through pc::exit
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  keep_game_at_its_end();
  host->shutdown(status);
  pc::set_host(nullptr);
  pc::set_input_log(nullptr);
  velnox::before_round = nullptr;
  cutter = nullptr;
  bool failed = headless != nullptr && headless->outputs_failed();
  if (!recorder.close()) failed = true;
  if (!close_trace()) failed = true;
  if (failed && status == 0) status = kOutputFailed;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard descriptor would be taken by the first file opened.
  pc::fsys::open_standard_descriptors();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Said without taking more memory; what was written stays as it is.
    static const char kSaid[] = "velnox: out of memory\n";
    (void)!::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    return run_started ? kOutputFailed : 2;
  }
}
