// Replays: a script that plays one game alone, as a file, a link or a
// link's fragment, and the game it plays, run in this process.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "app/played_game.h"
#include "hosts/headless/host_headless.h"
#include "hosts/shared/script_input.h"
#include "platform/pc/host.h"

namespace pc {

// The most a replay may hold, as a file or decompressed from a link.
inline constexpr std::size_t kMaxReplay = std::size_t{1} << 20;

// The page's address when --page does not name one: where ./setup.sh web
// serves it.
inline constexpr const char* kDefaultPage = "http://localhost:8080/";

// Where a link's fragment holds its replay: "#r=" then the script, raw
// deflate, base64url.
inline constexpr const char* kFragment = "#r=";

// The page's address with the replay in its fragment.
std::string replay_link(const std::string& page, const std::string& script);

// Whether `text` is a link or a bare fragment ("#r=...", "r=...") rather
// than a file's name.
bool looks_like_link(const std::string& text);

// Whether --replay's word is a rank of the kept games (digits only).
bool replay_names_rank(const std::string& text);

// The script held by a link or a bare fragment; false with a reason.
bool script_from_link(const std::string& link, std::string& script, std::string& error);

// The replay's script from a file, read to at most kMaxReplay bytes (a
// regular file only); false with a message that names the file.
bool read_replay_file(const std::string& path, std::string& script, std::string& error);

// Plays a parsed replay on `host`, whose input comes from the script, with
// the record item set before the run: true with `game` once the game ends,
// false with a reason when the run ends before it does (the script runs out,
// or the game goes on past any game's length). `at_end`, when set, is
// called once the game has ended, before the run stops.
bool run_replay(const Script& script, Host& host, PlayedGame& game, std::string& error,
                const std::function<void()>& at_end = {});

// Parses the text and plays it headless in virtual time with `config`'s
// outputs; the status the program ends with: 0 once the game ended, 2 for a
// replay that does not parse or does not reach its game's end (`error`
// says why), 3 when an output could not be written whole.
int play_replay_headless(const std::string& text, HeadlessConfig config, PlayedGame& game,
                         std::string& error);

// The game as --headless --replay prints it: a "name value" line each.
std::string played_lines(const PlayedGame& game);

}  // namespace pc
