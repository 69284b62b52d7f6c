// The kept games' commands. A score shown is always the one the game's
// replay reaches when played here, whatever its file notes.
#include "app/kept_commands.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/kept_games.h"
#include "app/replay.h"
#include "app/replay_host.h"
#include "app/script.h"
#include "game/flow.h"
#include "hosts/headless/host_headless.h"
#include "hosts/sdl/host_sdl.h"
#include "hosts/shared/outputs.h"

namespace pc {
namespace {

// Ranks kept games by playing their replays again, and prints the ranking, makes a link of one
// game, or plays a replay with or without a window. ranked_games lists the folder, plays each
// readable replay headless and sorts by the score reached. ranked_game picks one place from that
// list, so ranks are worked out afresh by every command that takes one. replay_text turns a rank,
// a link or a file name into the script text that both replay commands play. Status 2 means the
// games or the replay could not be had, and 3 that standard output failed.
constexpr int kOutputFailed = 3;

// A kept game as played again.
struct Ranked {
  KeptGame kept;
  PlayedGame played;
};

// The result is false in every case, so a bool function can report and fail in one statement,
// `return say(...)`. Callers that carry on or return a status ignore it.
bool say(const std::string& message) {
  std::fprintf(stderr, "velnox: %s\n", message.c_str());
  return false;
}

// The kept games whose replays reach their game's end, best first (of equal
// scores, the one kept first); those that do not are named on standard
// error and left out. False when the folder cannot be read.
bool ranked_games(const Options& options, std::vector<Ranked>& out) {
  const std::string folder = kept_folder(options);
  if (folder.empty())
    return say("no folder for kept games (neither XDG_DATA_HOME nor HOME is set)");
  KeptGames kept(folder);
  std::vector<KeptGame> games;
  std::string error;
  if (!kept.list(games, error)) return say(error);
  // One bad game does not fail the command: it is named and skipped, and ranks count only the
  // games that played. With three files and the second broken, the ranks are 1 and 2.
  for (const KeptGame& g : games) {
    std::string text;
    if (!read_replay_file(kept.path(g), text, error)) {
      say(error + "; left out");
      continue;
    }
    HeadlessConfig config;
    // Standard output is left to the table or link that the command prints.
    config.echo_stdout = false;
    Ranked r{g, {}};
    if (play_replay_headless(text, config, r.played, error) != 0) {
      say(shown(kept.path(g)) + ": " + error + "; left out");
      continue;
    }
    out.push_back(r);
  }
  // The list comes oldest first and a stable sort keeps that order among equals: scores 500, 900,
  // 500 become 900, the older 500, the newer 500.
  std::stable_sort(out.begin(), out.end(), [](const Ranked& a, const Ranked& b) {
    return a.played.score > b.played.score;
  });
  return true;
}

bool write_stdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  // fputs may only fill the buffer. The flush brings out a full disk or a closed pipe while the
  // status can still tell of it, and ferror catches a write that failed earlier.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("velnox: standard output: cannot write\n", stderr);
    return false;
  }
  return true;
}

// Kept game `rank` (from 1), with its message said when there is none.
bool ranked_game(const Options& options, const std::string& word, Ranked& game) {
  std::vector<Ranked> games;
  if (!ranked_games(options, games)) return false;
  // A word without leading digits gives 0 and is refused as below 1. The lower bound is tested
  // before the cast, which would turn a negative rank into a huge size.
  const long rank = std::strtol(word.c_str(), nullptr, 10);
  if (rank < 1 || static_cast<std::size_t>(rank) > games.size()) {
    return say("there is no kept game " + word + " (" + std::to_string(games.size()) +
               " kept; velnox --games lists them)");
  }
  game = games[static_cast<std::size_t>(rank - 1)];
  return true;
}

}  // namespace

std::string kept_folder(const Options& options) {
  return options.keep.empty() ? default_kept_folder() : options.keep;
}

int print_games(const Options& options) {
  std::vector<Ranked> games;
  if (!ranked_games(options, games)) return 2;
  std::string text;
  // An empty list is not a failure: it prints a line of its own and still gives status 0.
  if (games.empty()) {
    text = "no games kept in " + shown(kept_folder(options)) + "\n";
  } else {
    text = "rank    score  enemies  speed   difficulty  name  date\n";
    for (std::size_t k = 0; k < games.size(); ++k) {
      const PlayedGame& p = games[k].played;
      char line[256];
      // The strings made by shown live until the end of this statement, so their c_str pointers
      // hold through the call.
      std::snprintf(line, sizeof line, "%4zu  %7.0f  %7d  %-6s  %-10s  %-4s  %s\n", k + 1,
                    static_cast<double>(p.score), p.enemies, speed_name(p.speed),
                    difficulty_name(p.difficulty), p.name.empty() ? "-" : shown(p.name).c_str(),
                    shown(games[k].kept.date).c_str());
      text += line;
    }
  }
  return write_stdout(text) ? 0 : kOutputFailed;
}

int print_link(const Options& options) {
  // Refused before ranked_game, which would first play every kept game.
  if (!replay_names_rank(options.link)) {
    say("--link needs the rank of a kept game (velnox --games lists them), not '" +
        shown(options.link) + "'");
    return 2;
  }
  Ranked game;
  if (!ranked_game(options, options.link, game)) return 2;
  std::string text, error;
  // Ranked carries the outcome but not the script, so the file is read again.
  if (!read_replay_file(KeptGames(kept_folder(options)).path(game.kept), text, error)) {
    say(error);
    return 2;
  }
  const std::string page = options.page.empty() ? kDefaultPage : options.page;
  return write_stdout(replay_link(page, text) + "\n") ? 0 : kOutputFailed;
}

bool replay_text(const Options& options, std::string& text) {
  std::string error;
  // The order of the tests decides: a word that passes as a rank or a link is never tried as a
  // file name.
  if (replay_names_rank(options.replay)) {
    Ranked game;
    if (!ranked_game(options, options.replay, game)) return false;
    if (!read_replay_file(KeptGames(kept_folder(options)).path(game.kept), text, error)) {
      return say(error);
    }
    return true;
  }
  if (looks_like_link(options.replay)) {
    if (!script_from_link(options.replay, text, error)) return say(error);
    return true;
  }
  if (!read_replay_file(options.replay, text, error)) return say(error);
  return true;
}

int replay_headless(const Options& options, bool output_on_stdout) {
  std::string text;
  if (!replay_text(options, text)) return 2;
  HeadlessConfig config;
  config.shots = options.shots;
  config.sound_log = options.sound_log;
  config.wav = options.wav;
  config.echo_stdout = false;
  PlayedGame game;
  std::string error;
  const int status = play_replay_headless(text, config, game, error);
  // Only status 2 ends here without a game to print. Any other status, zero or not, prints the
  // game's lines and is returned.
  if (status == 2) {
    say(error);
    return 2;
  }
  // An output on standard output keeps it whole: the game goes to stderr.
  const std::string lines = played_lines(game);
  if (output_on_stdout) {
    std::fputs(lines.c_str(), stderr);
  } else if (!write_stdout(lines)) {
    return kOutputFailed;
  }
  return status;
}

namespace {
// The after_frame hook is a plain function without arguments, so what it works on has to be kept
// at namespace scope.
WindowReplayHost* watched = nullptr;
void (*trace_frame)() = nullptr;
void watched_frame() {
  if (watched != nullptr) watched->start_real_time();
  if (trace_frame != nullptr) trace_frame();
}
}  // namespace

int replay_in_window(const Options& options) {
  std::string text;
  if (!replay_text(options, text)) return 2;
  // Played once without the window first: a broken replay is said before
  // a window opens for it.
  {
    HeadlessConfig config;
    config.echo_stdout = false;
    PlayedGame game;
    std::string error;
    // The hook is off during the trial, so it sees only the frames of the playing in the window.
    // It is put back before the status is tested, so the failing path restores it too.
    void (*outer)() = velnox::after_frame;
    velnox::after_frame = nullptr;
    const int status = play_replay_headless(text, config, game, error);
    velnox::after_frame = outer;
    if (status != 0) {
      say(error);
      return 2;
    }
  }
  Script script;
  std::string error;
  if (!parse_script(text, script, error)) return 2;
  WindowConfig window;
  window.scale = options.scale;
  window.fullscreen = options.fullscreen;
  window.square_pixels = options.square_pixels;
  window.mute = options.mute;
  std::unique_ptr<Host> sdl = make_sdl_host(window);
  if (!sdl) return 1;
  HeadlessConfig config;
  config.echo_stdout = false;
  config.notes = false;
  // The script's input comes from this headless host and the window from sdl. The replay host is
  // built over both, which are declared first and so outlive it.
  HeadlessHost input(script, config);
  WindowReplayHost host(*sdl, input);
  // Both pointers are set before the hook goes in, and the hook comes out before `watched` is
  // cleared, so a frame never reaches a host that is gone.
  watched = &host;
  trace_frame = velnox::after_frame;
  velnox::after_frame = watched_frame;
  PlayedGame game;
  (void)run_replay(script, host, game, error, [&host] { host.hold_last_screen(); });
  velnox::after_frame = trace_frame;
  watched = nullptr;
  // Zero whatever run_replay returned, since the trial has already shown that the replay plays to
  // a good end.
  return 0;
}

}  // namespace pc
