// Replays played in this process: the game's state is put back to a run's
// start, the record item set, and the game run until its round ends.
#include "app/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/replay_start.h"
#include "app/script.h"
#include "game/flow.h"
#include "game/state.h"
#include "hosts/shared/deflate.h"
#include "hosts/shared/file_system.h"
#include "hosts/shared/inflate.h"
#include "hosts/shared/outputs.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/input_log.h"
#include "platform/pc/pc.h"

namespace pc {
namespace {

// Far more frames than a game can take (a wave is at most 119 frames, and a
// game of fifty enemies and a few lives about a hundred waves): a forged
// replay that keeps its game going forever is stopped here.
constexpr int kMostFrames = 200000;

// Notes whether the game read a line: the name typed at the record's prompt.
class LineWatch final : public InputLog {
 public:
  // The five overrides are the whole of what the watch takes from the log: four ignore their call,
  // and only the start of a line sets `read`. Nothing sets it back, so it holds for the rest of
  // the run, and run_replay makes a new watch each time.
  void key(KeyPress) override {}
  void begin_line(std::size_t) override { read = true; }
  void end_line() override {}
  void flags(uint8_t) override {}
  void time(int64_t) override {}
  bool read = false;
};

// The run under way (one at a time, as there is one game).
struct Run {
  LineWatch lines;
  // Points at the caller's result. replay_round fills it, so it keeps the caller's value when the
  // run stops before the game has ended.
  PlayedGame* game = nullptr;
  const std::function<void()>* at_end = nullptr;
  void (*outer_frame)() = nullptr;
  int frames = 0;
  bool ended = false;
  bool too_long = false;
};
// The hooks are plain functions without arguments, so they reach the run through this pointer. It
// leads to a local of run_replay and is set before the hooks go in and cleared after they come
// out.
Run* run = nullptr;

void replay_frame() {
  // The hook that was there before is called first, so the frame that goes over the limit still
  // reaches it.
  if (run->outer_frame != nullptr) run->outer_frame();
  // The count goes up before the test: frame 200000 passes and frame 200001 stops the run, with
  // `too_long` set so that run_replay can tell this end from a script that ran out.
  if (++run->frames > kMostFrames) {
    run->too_long = true;
    pc::exit(2);
  }
}

void replay_round() {
  // A call with the game number still 0 has no played game to report and lets the game go on. The
  // first call with another number ends the run.
  if (velnox::game_number == 0) return;
  *run->game = game_as_played(run->lines.read);
  // Set before `at_end` is called, so a callback that itself ends the run still leaves it counted
  // as a finished game.
  run->ended = true;
  // The callback is empty by default, and calling an empty std::function throws, hence the test.
  // It runs before the exit, while the host is still set and the last screen can still be held.
  if (*run->at_end) (*run->at_end)();
  pc::exit(0);
}

// With a start position of 0, rfind can match at index 0 alone, so the rest of the text is not
// searched.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string replay_link(const std::string& page, const std::string& script) {
  std::string base = page;
  const std::size_t hash = base.find('#');
  if (hash != std::string::npos) base.resize(hash);
  return base + kFragment + base64url(deflate_raw(script));
}

bool looks_like_link(const std::string& text) {
  return starts_with(text, "http://") || starts_with(text, "https://") ||
         starts_with(text, "#r=") || starts_with(text, "r=");
}

bool replay_names_rank(const std::string& text) {
  // Nine digits at most keep the number within a 32-bit int (999999999 is below 2147483647). A
  // file whose name is such a number is taken for a rank unless its path is written another way,
  // such as "./12".
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool script_from_link(const std::string& link, std::string& script, std::string& error) {
  std::string data;
  // The full "#r=" is looked for first and may stand anywhere in the text. A bare "r=" counts at
  // the very start only. For "r=abc&x=1" the data is "abc".
  const std::size_t at = link.find(kFragment);
  if (at != std::string::npos) {
    data = link.substr(at + std::strlen(kFragment));
  } else if (starts_with(link, "r=")) {
    data = link.substr(2);
  } else {
    error = "the link holds no replay (no #r= in it)";
    return false;
  }
  // What follows in the fragment, if anything, is not the replay's.
  data = data.substr(0, data.find('&'));
  std::vector<uint8_t> bytes;
  if (data.empty() || !from_base64url(data, bytes)) {
    error = "the link's replay is not base64url";
    return false;
  }
  std::string why;
  // The limit is handed to the decompressor because a short link can unpack to something very
  // large.
  if (!inflate_raw(bytes, kMaxReplay, script, why)) {
    error = "the link's replay is not a deflate stream: " + why;
    return false;
  }
  return true;
}

bool read_replay_file(const std::string& path, std::string& script, std::string& error) {
  const int fd = fsys::open_read(path, false);
  if (fd < 0) {
    error = shown(path) + ": cannot read the replay" + because(errno);
    return false;
  }
  // Asked of the open descriptor rather than of the path, so the answer is about the very file
  // that is read below. It comes before the first read, as a pipe or a device might block or have
  // no end.
  if (fsys::info(fd).kind != fsys::Kind::kRegular) {
    fsys::close(fd);
    error = shown(path) + ": cannot read the replay (not a regular file)";
    return false;
  }
  script.clear();
  char block[65536];
  for (;;) {
    const long long n = fsys::read_some(fd, block, sizeof block);
    // A read broken off by a signal has failed to deliver anything yet and is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before the close, which could change errno.
      error = shown(path) + ": cannot read the replay" + because(errno);
      fsys::close(fd);
      return false;
    }
    if (n == 0) break;
    // Tested before the block is added, so the script does not grow past the limit. A file of
    // exactly 1048576 bytes is accepted, one byte more is refused.
    if (script.size() + static_cast<std::size_t>(n) > kMaxReplay) {
      fsys::close(fd);
      error =
          shown(path) + ": not a replay (longer than " + std::to_string(kMaxReplay >> 20) + " MiB)";
      return false;
    }
    script.append(block, static_cast<std::size_t>(n));
  }
  fsys::close(fd);
  return true;
}

bool run_replay(const Script& script, Host& host, PlayedGame& game, std::string& error,
                const std::function<void()>& at_end) {
  Run state;
  state.game = &game;
  state.at_end = &at_end;
  // Kept before the hook is replaced below, both for replay_frame to call and to be put back after
  // the run.
  state.outer_frame = velnox::after_frame;
  run = &state;

  set_host(nullptr);
  gfx::reset_graphics();
  reset_services();
  velnox::reset_state();
  // Has to come after reset_state, which would otherwise undo the record and the carried
  // variables, and before main, which plays from them.
  set_script_start(script);
  velnox::skip_intro = script.skip_intro.value_or(false);
  set_host(&host);
  set_input_log(&state.lines);
  velnox::before_round = replay_round;
  velnox::after_frame = replay_frame;
  int status = 0;
  try {
    velnox::main();
  } catch (const ExitRequest& request) {
    // Both hooks stop the game through pc::exit, which arrives here as an ExitRequest. Its status
    // goes to the host's shutdown but does not decide the result.
    status = request.status;
  }
  host.shutdown(status);
  set_host(nullptr);
  set_input_log(nullptr);
  velnox::before_round = nullptr;
  velnox::after_frame = state.outer_frame;
  run = nullptr;
  // `ended` alone means success: a run that stopped for another reason, even with status 0, is
  // reported as a failure with its reason.
  if (state.ended) return true;
  error = state.too_long ? "the replay's game goes on past any game's length"
                         : "the replay ends before its game does";
  return false;
}

int play_replay_headless(const std::string& text, HeadlessConfig config, PlayedGame& game,
                         std::string& error) {
  Script script;
  if (!parse_script(text, script, error)) {
    error = "not a replay: " + error;
    return 2;
  }
  config.notes = false;
  HeadlessHost host(script, std::move(config));
  // Outputs are opened before the run, so one that cannot be opened is reported without playing
  // the game.
  if (!host.open_outputs(error)) return 2;
  if (!run_replay(script, host, game, error)) return 2;
  // Asked after run_replay has shut the host down, so that failures while the outputs are finished
  // count too.
  return host.outputs_failed() ? 3 : 0;
}

std::string played_lines(const PlayedGame& game) {
  char score[32];
  // Writes the score rounded to a whole number and without an exponent, where "%g" would turn
  // 12345678 into 1.23457e+07.
  std::snprintf(score, sizeof score, "%.0f", static_cast<double>(game.score));
  return std::string("score ") + score + "\nenemies " + std::to_string(game.enemies) + "\nwaves " +
         std::to_string(game.waves) + "\nspeed " + speed_name(game.speed) + "\ndifficulty " +
         difficulty_name(game.difficulty) + "\nname " + game.name + "\n";
}

}  // namespace pc
