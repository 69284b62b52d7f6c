// The page's front end: the page's script starts a run (with or without a
// scripted input and a frame trace) and gets its exit status back; between
// runs it may time the host's pacing of delays. Each run starts from a fresh
// program: graphics, the PC services and the game state back at their start.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "app/game_cut.h"
#include "app/played_game.h"
#include "app/replay_start.h"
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

void trace_frame() {
  std::string line = velnox::trace_line();
  while (!line.empty() && line.back() == '\n') line.pop_back();
  pc::web_trace_line(line);
}

bool running = false;

}  // namespace

// ---------------------------------------------------------------------------
// Kept games and replays: what kind of run the next velnox_run is, and each
// game a run finishes, cut as the window cuts it, handed to the page.

// A finished game: its replay and what it played.
EM_JS(void, web_game_ended,
      (const char* replay, double score, int enemies, int waves, int speed, int difficulty,
       const char* name),
      {
        Module.page.gameEnded({
          replay : UTF8ToString(replay),
          score : score,
          enemies : enemies,
          waves : waves,
          speed : speed,
          difficulty : difficulty,
          name : UTF8ToString(name)
        });
      });

namespace {

// The kinds of run: a player's (whose games are not kept), a player's whose
// finished games go to the page, a replay watched in real time, and a replay
// checked in virtual time. A replay's run ends with its game's round.
enum RunKind { kPlay = 0, kKeep = 1, kWatch = 2, kCheck = 3 };

// Far more frames than any game takes (a wave is at most 119 frames, a game
// of fifty enemies and a few lives about a hundred waves): a forged replay
// that keeps its game going is stopped here.
constexpr int kMostFrames = 200000;

struct KeptRun {
  RunKind kind = kPlay;
  pc::GameCutter* cutter = nullptr;
  void (*outer_frame)() = nullptr;
  int frames = 0;
};
KeptRun kept;

void hand_game(const std::string& replay, const pc::PlayedGame& g) {
  web_game_ended(replay.c_str(), static_cast<double>(g.score), g.enemies, g.waves, g.speed,
                 g.difficulty, g.name.c_str());
}

void kept_round() {
  // Whether the round that ended read the record holder's name, before the
  // new round forgets it.
  const pc::PlayedGame game = pc::game_as_played(kept.cutter->line_read());
  const std::optional<std::string> replay = kept.cutter->round_begins(pc::start_items());
  if (replay && velnox::game_number > 0) {
    hand_game(*replay, game);
    if (kept.kind == kWatch || kept.kind == kCheck) pc::exit(0);
  }
}

// A player's run ended on a game's last screens (another run asked for at
// "GAME OVER" or at the name's prompt) still finished that game: no wait
// lies between its last wave and those screens.
void keep_game_at_its_end() {
  if (kept.kind != kKeep || kept.cutter == nullptr || velnox::next_wave()) return;
  const pc::PlayedGame game = pc::game_as_played(false);
  if (const std::optional<std::string> replay = kept.cutter->cut_at_game_over()) {
    hand_game(*replay, game);
  }
}

void kept_frame() {
  if (kept.outer_frame != nullptr) kept.outer_frame();
  if (kept.kind == kCheck && ++kept.frames > kMostFrames) pc::exit(3);
}

// Sets up the run's kind: the host's modes.
void begin_kept(pc::WebConfig& config) {
  config.virtual_time = kept.kind == kCheck;
  config.watch = kept.kind == kWatch;
  pc::web_watching(config.watch);
  kept.frames = 0;
}

// Whether the run cuts its games (every kind but a plain player's): then
// `cutter` takes the reads and the round hook is set.
bool use_cutter(pc::GameCutter& cutter) {
  kept.cutter = &cutter;
  if (kept.kind == kPlay) return false;
  velnox::before_round = kept_round;
  return true;
}

void end_kept() {
  velnox::before_round = nullptr;
  pc::web_watching(false);
  kept = KeptRun{};
}

}  // namespace

// The page calls these two (web/CMakeLists.txt exports them).
extern "C" {

// One run of the program. `script` is the --script text, or null for the
// page's own input only; its intro, record and carry items set the run's
// start as they do on the headless host (a replay's). `clock` is where the
// clock starts when has_clock is set; skip_intro as --skip-intro, unless the
// script's intro item says. Returns the exit status (2 for a script that
// does not parse).
int velnox_run(const char* script, int has_clock, double clock, int trace, int test,
               int skip_intro) {
  if (running) return 2;
  pc::WebConfig config;
  if (script != nullptr) {
    std::string error;
    if (!pc::parse_script(script, config.script, error)) {
      pc::web_report_error("script: " + error);
      end_kept();
      return 2;
    }
    config.scripted = true;
  }
  config.clock_set = has_clock != 0;
  config.clock = static_cast<int64_t>(clock);
  config.test = test != 0 && kept.kind != kCheck;

  running = true;
  gfx::reset_graphics();
  pc::reset_services();
  velnox::reset_state();
  velnox::skip_intro = config.script.skip_intro.value_or(skip_intro != 0);
  pc::set_script_start(config.script);
  pc::install_web_data();
  begin_kept(config);
  auto host = std::make_unique<pc::WebHost>(std::move(config));
  pc::GameCutter cutter;
  const bool keeping = use_cutter(cutter);
  pc::set_host(host.get());
  pc::set_input_log(keeping ? &cutter : nullptr);
  if (trace != 0) {
    std::string header = velnox::trace_header();
    while (!header.empty() && header.back() == '\n') header.pop_back();
    pc::web_trace_line(header);
    velnox::after_frame = trace_frame;
  }
  if (keeping) {
    kept.outer_frame = velnox::after_frame;
    velnox::after_frame = kept_frame;
  }
  int status = 0;
  try {
    status = velnox::main();
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  keep_game_at_its_end();
  host->shutdown(status);
  end_kept();
  velnox::after_frame = nullptr;
  pc::set_input_log(nullptr);
  pc::set_host(nullptr);
  running = false;
  return status;
}

// The kind of the next run (RunKind): set before velnox_run, which uses it
// once.
void velnox_run_kind(int kind) {
  kept.kind = kind >= kPlay && kind <= kCheck ? static_cast<RunKind>(kind) : kPlay;
}

// n calls of delay(ms) through the host's pacing, outside any run: the real
// milliseconds they took, or -1 while a run is going.
double velnox_delays(int n, int ms) {
  if (running) return -1;
  running = true;
  // Timed from before the host's clock starts, so that no time is missed.
  const double start = pc::web_now_ms();
  pc::WebHost host(pc::WebConfig{});
  pc::set_host(&host);
  for (int k = 0; k < n; ++k) pc::delay(static_cast<unsigned>(ms));
  // The last wait ends when real time has caught up with the game's clock.
  pc::keyflags();
  const double took = pc::web_now_ms() - start;
  pc::set_host(nullptr);
  running = false;
  return took;
}

}  // extern "C"
