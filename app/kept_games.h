// The kept games: every game finished in the window (or headless with
// --keep DIR) as a replay file in one folder, with an index of them.
//
//   DIR/game-YYYYMMDD-HHMMSS-N-PID.txt  a replay (replay.h) whose comments
//                                    say what the game was when it was kept
//   DIR/index.tsv                    the games kept, a line each
//
// The 20 best games and the 20 most recent are kept; the others' files are
// removed. Every file is written beside its name and takes it whole. An
// index that is missing, does not read, or does not list the folder's games
// is made again from the games' own files, so nothing kept is lost.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/replay.h"

namespace pc {

inline constexpr std::size_t kKeptBest = 20;
inline constexpr std::size_t kKeptRecent = 20;

// One kept game as the index and its file note it. The score noted is for
// choosing which games to keep; a score shown is the one its replay reaches.
struct KeptGame {
  std::string file;  // the name in the folder
  float score = 0.0f;
  std::string date;  // "YYYY-MM-DD HH:MM", local time
};

// $XDG_DATA_HOME/velnox, or ~/.local/share/velnox when it is unset (or not
// an absolute path); "" when neither says where.
std::string default_kept_folder();

class KeptGames {
 public:
  explicit KeptGames(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

  // Keeps a finished game: its replay (which starts with its intro item)
  // with the game's notes, then the index. False with a message (naming the
  // folder, with the system's reason) when it could not be kept whole.
  bool keep(const std::string& replay, const PlayedGame& game, const std::string& date,
            std::string& error);

  // The games kept, as the index lists them (made again from the games'
  // files when it must be). False with a message when the folder cannot be
  // read; an empty list when it does not exist yet.
  bool list(std::vector<KeptGame>& games, std::string& error);

  // The path of a kept game's file.
  std::string path(const KeptGame& game) const { return folder_ + "/" + game.file; }

 private:
  bool read_index(std::vector<KeptGame>& games) const;
  bool rebuild(std::vector<KeptGame>& games, std::string& error) const;
  bool write_file(const std::string& name, const std::string& text, std::string& error) const;
  bool write_index(const std::vector<KeptGame>& games, std::string& error) const;

  std::string folder_;
};

// The games to keep of `games` (in the order kept, oldest first): the
// kKeptBest best and the kKeptRecent most recent, in the same order.
std::vector<KeptGame> games_to_keep(const std::vector<KeptGame>& games);

// The text of a kept game's file: the replay's first line (its intro item),
// the notes as comments, then the rest of the replay.
std::string kept_file_text(const std::string& replay, const PlayedGame& game,
                           const std::string& date);

// The local time as "YYYY-MM-DD HH:MM".
std::string local_date_now();

}  // namespace pc
