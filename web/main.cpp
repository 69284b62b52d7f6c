// The page's front end: the page's script starts a run (with or without a
// scripted input and a frame trace) and gets its exit status back; between
// runs it may time the host's pacing of delays. Each run starts from a fresh
// program: graphics, the PC services and the game state back at their start.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "app/script.h"
#include "game/flow.h"
#include "game/state.h"
#include "game/trace.h"
#include "web/host_web.h"
#include "web/round_log.h"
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

// ---------------------------------------------------------------------------
// Kept games and replays: what kind of run the next velnox_run is, the start
// a replay sets, and the game a round played, handed to the page.

// A finished game: the body of its replay, its start and what it played.
EM_JS(void, web_game_ended, (const char* body, double record, const char* holder,
                             const double* carried, double score, int enemies, int waves,
                             int speed, int difficulty, const char* name), {
  Module.page.gameEnded({
    body: UTF8ToString(body),
    start: {record: record, holder: UTF8ToString(holder),
            carried: Array.from(HEAPF64.subarray(carried >> 3, (carried >> 3) + 6))},
    score: score, enemies: enemies, waves: waves, speed: speed, difficulty: difficulty,
    name: UTF8ToString(name)});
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
  std::optional<pc::RoundStart> start;  // set by a replay
  pc::RoundLog* log = nullptr;
  void (*outer_frame)() = nullptr;
  int frames = 0;
};
KeptRun kept;

void hand_game(const std::string& body, const pc::RoundStart& start, bool named) {
  const pc::RoundGame g = pc::round_game_now(named);
  web_game_ended(body.c_str(), start.record, start.holder.c_str(), start.carried.data(), g.score,
                 g.enemies, g.waves, g.speed, g.difficulty, g.name.c_str());
}

pc::RoundStart round_start;  // the start of the round going on

void kept_round() {
  // Whether the round that ended read the record holder's name, before the
  // new round forgets it.
  const bool named = kept.log->line_read();
  const std::string body = kept.log->round_begins();
  if (velnox::game_number > 0) {
    hand_game(body, round_start, named);
    if (kept.kind == kWatch || kept.kind == kCheck) pc::exit(0);
  }
  round_start = pc::round_start_now();
}

void kept_frame() {
  if (kept.outer_frame != nullptr) kept.outer_frame();
  if (kept.kind == kCheck && ++kept.frames > kMostFrames) pc::exit(3);
}

// Sets up the run's kind after the game's state was reset: the host's
// modes and the replay's start.
void begin_kept(pc::WebConfig& config) {
  config.virtual_time = kept.kind == kCheck;
  config.watch = kept.kind == kWatch;
  pc::web_watching(config.watch);
  if (kept.start) pc::set_round_start(*kept.start);
  kept.frames = 0;
}

// Whether the run cuts its rounds (every kind but a plain player's): then
// `log` takes the reads and the round hook is set.
bool use_round_log(pc::RoundLog& log) {
  kept.log = &log;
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
  velnox::skip_intro = skip_intro != 0;
  pc::install_web_data();
  begin_kept(config);
  auto host = std::make_unique<pc::WebHost>(std::move(config));
  LineWatch lines(*host);
  pc::RoundLog round_log(&lines);
  const bool keeping = use_round_log(round_log);
  pc::set_host(host.get());
  pc::set_input_log(keeping ? static_cast<pc::InputLog*>(&round_log) : &lines);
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

// The start the next run's game takes from a replay: the record, its holder
// and the six carried values (round_log.h). Returns 0 for a holder of more
// than three characters or of one that is not printable.
int velnox_replay_start(double record, const char* holder, double xp, double yp, double xv,
                        double yv, double xb, double yb) {
  if (holder == nullptr) return 0;
  const std::string name(holder);
  if (name.size() > 3) return 0;
  for (char c : name) {
    if (c < 32 || c > 126) return 0;
  }
  kept.start = pc::RoundStart{record, name, {xp, yp, xv, yv, xb, yb}};
  return 1;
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
