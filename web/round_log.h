// The page's kept games, on the game's side: the inputs of each round of
// menus and game a run plays, cut out as the body of a replay, and the state
// a round starts from (the record, its holder and the objects' places the
// game before left), which the page writes as the replay's first items. A
// replay's start is set back the same way before a run that plays one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/input_log.h"
#include "platform/pc/keys.h"

namespace pc {

// What a round starts from. The carried values are, in this order, the
// power-up's x and y, the extra life's x and y, the bonus's x and y.
struct RoundStart {
  double record = 0;
  std::string holder;  // at most 3 characters
  std::array<double, 6> carried{};
};

// The game's state as it stands, as a round's start.
RoundStart round_start_now();
// Sets the game's state to a round's start; a NaN record or value leaves
// the game's own.
void set_round_start(const RoundStart& start);

// The game that a round played, from the game's variables at its end.
struct RoundGame {
  double score = 0;
  int enemies = 0;
  int waves = 0;
  int speed = 0;       // 1 Lento, 2 Medio, 3 Rapido
  int difficulty = 0;  // 1 Facil, 2 Dificil
  std::string name;    // typed at the record's prompt, if it was asked
};
RoundGame round_game_now(bool named);

// Listens to the services' reads and passes each on to `next`. The keys
// taken before the first round are the opening's; a round's items are every
// key, hold and time it took, as script items.
class RoundLog final : public InputLog {
 public:
  explicit RoundLog(InputLog* next) : next_(next) {}

  // A round begins: returns the body of the round that ended ("" for the
  // first): the loading's and the values screen's keys, then its items.
  std::string round_begins();
  bool line_read() const { return line_read_; }

  void key(KeyPress key) override;
  void begin_line(std::size_t limit) override;
  void end_line() override;
  void flags(uint8_t flags) override;
  void time(int64_t seconds) override;

 private:
  void end_hold();
  void item(const char* format, const char* text, int64_t number);
  static void add_key(KeyPress key, std::string& to, bool first);

  InputLog* next_;
  bool in_round_ = false;
  std::vector<KeyPress> opening_;
  std::string items_;
  bool holding_ = false;
  uint8_t hold_flags_ = 0;
  int64_t hold_reads_ = 0;
  bool line_read_ = false;
};

}  // namespace pc
