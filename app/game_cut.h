// Each finished game of a run cut out of the run's inputs as a replay: a
// script (script.h) that plays that one game alone and exactly. It holds
// what the game takes from the run before it, and nothing of the games
// before it:
//
//   intro skip        the opening show is not played again
//   record S NAME     the record and its holder as the game began
//   carry ...         the objects' places the game before left
//   key K, key K      the loading's key and the values screen's key
//   ...               every key, hold and time the game's round took: the
//                     speed and difficulty menus and their waits, the
//                     instructions, the game's frames, the name typed and
//                     the key that ends its last screen
//
// The cutter listens to the services' reads (input_log.h) and passes each
// on to the next log (the --record recorder) when there is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/input_log.h"
#include "platform/pc/keys.h"

namespace pc {

class GameCutter final : public InputLog {
 public:
  explicit GameCutter(InputLog* next = nullptr) : next_(next) {}

  // A round of menus and game begins from a state that `start` gives as
  // script items (the record and carry items); the inputs taken since the
  // last round began are the game that ended, whose replay is given
  // (nothing for the first round, whose inputs are the loading and the
  // opening screens).
  std::optional<std::string> round_begins(const std::string& start);

  // The run ends with its game over on the screen (the window closed at
  // the verdict, or at the name's prompt): that game's replay, ended as the
  // player would have ended it (the name typed so far and Enter when its
  // prompt was open, then a key for the last screen); nothing when no round
  // has read a frame.
  std::optional<std::string> cut_at_game_over();

  void key(KeyPress key) override;
  void begin_line(std::size_t limit) override;
  void end_line() override;
  void flags(uint8_t flags) override;
  void time(int64_t seconds) override;

  // Whether the round going on has read a line (the game's name prompt).
  bool line_read() const { return line_read_; }

 private:
  void end_hold();
  std::string replay() const;

  InputLog* next_;
  bool in_round_ = false;
  std::vector<KeyPress> opening_;  // keys taken before the first round
  std::string start_;              // the round's record and carry items
  std::string items_;              // the round's items so far
  bool holding_ = false;
  uint8_t hold_flags_ = 0;
  int64_t hold_reads_ = 0;
  bool line_read_ = false;
  bool line_open_ = false;  // a line begun and not yet ended
  bool frames_ = false;     // the round has read the keyboard flags
};

}  // namespace pc
