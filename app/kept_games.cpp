// The kept games' folder.
#include "app/kept_games.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/script.h"
#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"

namespace pc {
namespace {

// Keeps finished games as replay files in one folder beside a tab-separated index, and drops those
// that no longer rank. keep lists the games, writes the new file, lets games_to_keep choose,
// writes the index and only then removes the rest. list uses the index when read_index finds that
// it matches the folder, and otherwise has rebuild gather the notes that kept_file_text put into
// each file. Lists run oldest first throughout, because games_to_keep takes the last entries as
// the most recent.
constexpr const char* kIndex = "index.tsv";
constexpr const char* kIndexHeader = "# VELNOX kept games: file, score, date\n";
constexpr const char* kPrefix = "game-";
constexpr const char* kSuffix = ".txt";

// A name the folder's games have: game-, then digits and dashes, then .txt.
bool game_file_name(const std::string& name) {
  const std::size_t head = std::char_traits<char>::length(kPrefix);
  const std::size_t tail = std::char_traits<char>::length(kSuffix);
  // The prefix and suffix take 9 characters, so a name needs at least 10; this also keeps the two
  // from overlapping. Only digits and dashes may stand between them, so a name read from the index
  // cannot hold a slash and lead out of the folder.
  if (name.size() <= head + tail || name.compare(0, head, kPrefix) != 0 ||
      name.compare(name.size() - tail, tail, kSuffix) != 0) {
    return false;
  }
  for (std::size_t k = head; k < name.size() - tail; ++k) {
    if ((name[k] < '0' || name[k] > '9') && name[k] != '-') return false;
  }
  return true;
}

bool read_float(std::string_view text, float& value) { return parse_decimal(text, false, value); }

// A file of the folder, read whole when it is a regular file (not a link)
// of at most kMaxReplay bytes.
bool read_small(const std::string& path, std::string& text) {
  if (fsys::link_info(path).kind != fsys::Kind::kRegular) return false;
  std::string error;
  return read_replay_file(path, text, error);
}

std::string score_text(float score) {
  char number[32];
  // Scores are noted as whole numbers without an exponent: 1234.6 is written as 1235.
  std::snprintf(number, sizeof number, "%.0f", static_cast<double>(score));
  return number;
}

// The value of a "# name value" note among a game file's first lines.
std::string note(const std::string& text, const std::string& name) {
  const std::string head = "# " + name + " ";
  std::size_t at = 0;
  for (int line = 0; line < 16 && at < text.size(); ++line) {
    // A last line without a newline ends at the end of the text.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, head.size(), head) == 0)
      return text.substr(at + head.size(), end - at - head.size());
    at = end + 1;
  }
  return {};
}

}  // namespace

std::string default_kept_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/velnox";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/velnox";
  return {};
}

std::string local_date_now() {
  const std::time_t now = std::time(nullptr);
  // Starts empty, so a time that localtime cannot convert gives an empty date.
  char text[32] = "";
  // std::localtime's one buffer is safe here: only the game's thread asks.
  if (const std::tm* local = std::localtime(&now))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

std::vector<KeptGame> games_to_keep(const std::vector<KeptGame>& games) {
  // Places are sorted instead of the games, so the marks in `kept` refer to the input and the
  // result can be copied out in its order.
  std::vector<std::size_t> order(games.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Best first; of equal scores the one kept first ranks first.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return games[a].score > games[b].score; });
  std::vector<bool> kept(games.size(), false);
  for (std::size_t k = 0; k < order.size() && k < kKeptBest; ++k) kept[order[k]] = true;
  // The size is compared before subtracting, as an unsigned difference would wrap for a short
  // list. With 45 games this marks places 25 to 44. A game that is both among the best and recent
  // is marked once, so at most 40 stay, and with 20 or fewer all do.
  for (std::size_t k = games.size() > kKeptRecent ? games.size() - kKeptRecent : 0;
       k < games.size(); ++k) {
    kept[k] = true;
  }
  std::vector<KeptGame> out;
  for (std::size_t k = 0; k < games.size(); ++k) {
    if (kept[k]) out.push_back(games[k]);
  }
  return out;
}

std::string kept_file_text(const std::string& replay, const PlayedGame& game,
                           const std::string& date) {
  // The replay's first line stays first and the notes follow it. A replay without a newline is
  // taken whole as that line, and nothing is appended after the notes.
  const std::size_t first = std::min(replay.find('\n'), replay.size());
  std::string text = replay.substr(0, first) + "\n";
  text += "# VELNOX kept game: velnox --replay FILE watches it again\n";
  text += "# score " + score_text(game.score) + "\n";
  text += "# enemies " + std::to_string(game.enemies) + "\n";
  text += "# waves " + std::to_string(game.waves) + "\n";
  text += std::string("# speed ") + speed_name(game.speed) + "\n";
  text += std::string("# difficulty ") + difficulty_name(game.difficulty) + "\n";
  text += "# name " + game.name + "\n";
  text += "# date " + date + "\n";
  if (first < replay.size()) text += replay.substr(first + 1);
  return text;
}

// All or nothing: the first doubt returns false. `games` may then already hold some entries, which
// rebuild clears.
bool KeptGames::read_index(std::vector<KeptGame>& games) const {
  std::string text;
  if (!read_small(folder_ + "/" + kIndex, text)) return false;
  if (text.rfind(kIndexHeader, 0) != 0) return false;
  std::set<std::string> listed;
  std::size_t at = std::char_traits<char>::length(kIndexHeader);
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // The date is everything after the second tab. In "a\t900\td" the tabs are at 1 and 5, so the
    // score is the 3 characters from 2, "900".
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) return false;
    KeptGame g;
    g.file = line.substr(0, tab1);
    g.date = line.substr(tab2 + 1);
    // A malformed name, an unreadable score, a file listed twice or a file no longer there each
    // make the whole index count as stale.
    if (!game_file_name(g.file) ||
        !read_float(std::string_view(line).substr(tab1 + 1, tab2 - tab1 - 1), g.score) ||
        !listed.insert(g.file).second ||
        fsys::link_info(folder_ + "/" + g.file).kind != fsys::Kind::kRegular) {
      return false;
    }
    games.push_back(g);
  }
  // A game the index does not list (a run stopped between the game's file
  // and the index) makes it out of date.
  fsys::Folder folder(folder_);
  std::string name;
  while (folder.next(name)) {
    if (game_file_name(name) && listed.count(name) == 0) return false;
  }
  return true;
}

// Nothing is written back here; the next keep writes the index from the list it gets.
bool KeptGames::rebuild(std::vector<KeptGame>& games, std::string& error) const {
  games.clear();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_, ec)) {
    // A folder that does not exist yet is an empty list and a success; something else under its
    // name is an error.
    if (fsys::info(folder_).kind == fsys::Kind::kMissing) return true;
    error = shown(folder_) + ": not a folder";
    return false;
  }
  std::vector<std::string> names;
  fsys::Folder folder(folder_);
  std::string name;
  while (folder.next(name)) {
    if (game_file_name(name)) names.push_back(name);
  }
  // The stamp leads the name with fixed widths, largest unit first, so text order follows the
  // clock; within one second -001 comes before -002.
  std::sort(names.begin(), names.end());  // the names sort as they were kept
  for (const std::string& n : names) {
    std::string text;
    // A file that cannot be read is left out without failing the others.
    if (!read_small(folder_ + "/" + n, text)) continue;
    KeptGame g;
    g.file = n;
    // A game without a readable score counts as 0: it ranks low but can still stay as one of the
    // most recent.
    if (!read_float(note(text, "score"), g.score)) g.score = 0.0f;
    g.date = note(text, "date");
    // The tab separates the index's fields, so a date holding one is dropped while the game itself
    // stays.
    if (g.date.find('\t') != std::string::npos) g.date.clear();
    games.push_back(g);
  }
  return true;
}

bool KeptGames::list(std::vector<KeptGame>& games, std::string& error) {
  games.clear();
  if (read_index(games)) return true;
  return rebuild(games, error);
}

bool KeptGames::write_file(const std::string& name, const std::string& text,
                           std::string& error) const {
  const std::string path = folder_ + "/" + name;
  // Only a free name or a regular file may be written; anything else standing there, such as a
  // folder, is refused and left as it is.
  const fsys::Kind kind = fsys::link_info(path).kind;
  if (kind != fsys::Kind::kMissing && kind != fsys::Kind::kRegular) {
    error = shown(path) + ": not a regular file";
    return false;
  }
  OutputFile file;
  std::string why;
  if (!file.open(path, why)) {
    error = shown(path) + ": cannot write" + why;
    return false;
  }
  // The contents are synced before finish gives them their name, so the name does not come to
  // stand for data still on its way to the disk.
  if (!write_all(file.fd(), text.data(), text.size()) || !fsys::sync(file.fd())) {
    // Taken before abandon, whose own system calls may change errno.
    const int e = errno;
    file.abandon();
    error = shown(path) + ": cannot write" + because(e);
    return false;
  }
  if (!file.finish(true)) {
    error = shown(path) + ": cannot write" + because(errno);
    return false;
  }
  return true;
}

bool KeptGames::write_index(const std::vector<KeptGame>& games, std::string& error) const {
  // The index is written anew each time, in the order given, which read_index hands back as the
  // order of keeping.
  std::string text = kIndexHeader;
  for (const KeptGame& g : games)
    text += g.file + "\t" + score_text(g.score) + "\t" + g.date + "\n";
  return write_file(kIndex, text, error);
}

bool KeptGames::keep(const std::string& replay, const PlayedGame& game, const std::string& date,
                     std::string& error) {
  std::error_code ec;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error = shown(folder_) + ": cannot make the folder" + because(ec.value());
    return false;
  }
  std::vector<KeptGame> games;
  if (!list(games, error)) return false;

  // A name of its own: the time it is kept, a number for games kept in the
  // same second, and the process's id, so that two runs keeping games into
  // one folder at once never take each other's name.
  const std::time_t now = std::time(nullptr);
  // Stands in when the local time cannot be had, in the same shape so that game_file_name still
  // accepts the name.
  char stamp[32] = "00000000-000000";
  if (const std::tm* local = std::localtime(&now))
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  std::string name;
  for (int n = 1;; ++n) {
    char number[40];
    // For process 77 the first try ends in -001-77.txt, and the number rises while the name is
    // taken. The bound below keeps the search from running on for ever.
    std::snprintf(number, sizeof number, "-%03d-%ld", n, static_cast<long>(::getpid()));
    name = std::string(kPrefix) + stamp + number + kSuffix;
    if (fsys::link_info(folder_ + "/" + name).kind == fsys::Kind::kMissing) break;
    if (n > 100000) {
      error = shown(folder_) + ": no name is free for the game";
      return false;
    }
  }
  // The game's file goes before the index. If the run stops between the two, read_index finds a
  // file that is not listed and the list is rebuilt with the game in it.
  if (!write_file(name, kept_file_text(replay, game, date), error)) return false;

  KeptGame g;
  g.file = name;
  g.score = game.score;
  g.date = date;
  // Added last, so it counts as the most recent and is kept whatever its score.
  games.push_back(g);
  const std::vector<KeptGame> kept = games_to_keep(games);
  if (!write_index(kept, error)) return false;
  // Files go only after the new index is in place. One that cannot be removed does not fail the
  // keep: being unlisted, it makes the next list rebuild, and a later keep chooses again with it
  // included.
  for (const KeptGame& old : games) {
    const bool stays = std::any_of(kept.begin(), kept.end(),
                                   [&](const KeptGame& k) { return k.file == old.file; });
    if (!stays) (void)fsys::remove(path(old));
  }
  return true;
}

}  // namespace pc
