// The cutter: the round's items are kept as script text, a run of equal
// flag reads as one hold item.
#include "app/game_cut.h"

#include "app/script_items.h"

namespace pc {

void GameCutter::end_hold() {
  if (!holding_) return;
  items_ += "hold " + flags_name(hold_flags_) + " " + std::to_string(hold_reads_) + "\n";
  holding_ = false;
}

std::string GameCutter::replay() const {
  std::string text = "intro skip\n" + start_;
  // The loading's key and the values screen's: the first and the last
  // taken before the first round (the opening show's keys are between).
  if (!opening_.empty()) text += key_item(opening_.front());
  if (opening_.size() > 1) text += key_item(opening_.back());
  return text + items_;
}

std::optional<std::string> GameCutter::round_begins(const std::string& start) {
  std::optional<std::string> replay_text;
  end_hold();
  if (in_round_) replay_text = replay();
  in_round_ = true;
  start_ = start;
  items_.clear();
  line_read_ = false;
  line_open_ = false;
  frames_ = false;
  return replay_text;
}

std::optional<std::string> GameCutter::cut_at_game_over() {
  if (!in_round_ || !frames_) return std::nullopt;
  end_hold();
  // Ctrl-C at the last screen ended the run; the replay ends it with a key.
  constexpr std::string_view kCtrlC = "key ctrl-c\n";
  if (items_.size() >= kCtrlC.size() &&
      items_.compare(items_.size() - kCtrlC.size(), kCtrlC.size(), kCtrlC) == 0) {
    items_.resize(items_.size() - kCtrlC.size());
  }
  if (line_open_) items_ += "key enter\n";
  items_ += "key space\n";
  in_round_ = false;
  return replay();
}

void GameCutter::key(KeyPress key) {
  if (next_ != nullptr) next_->key(key);
  if (!in_round_) {
    opening_.push_back(key);
    return;
  }
  end_hold();
  const std::string item = key_item(key);
  items_ += item.empty() ? "# a key with no name\n" : item;
}

void GameCutter::begin_line(std::size_t limit) {
  if (next_ != nullptr) next_->begin_line(limit);
  if (in_round_) line_read_ = line_open_ = true;
}

void GameCutter::end_line() {
  if (next_ != nullptr) next_->end_line();
  line_open_ = false;
}

void GameCutter::flags(uint8_t flags) {
  if (next_ != nullptr) next_->flags(flags);
  if (!in_round_) return;
  frames_ = true;
  flags = static_cast<uint8_t>(flags & 0x0F);
  if (holding_ && flags == hold_flags_) {
    ++hold_reads_;
    return;
  }
  end_hold();
  holding_ = true;
  hold_flags_ = flags;
  hold_reads_ = 1;
}

void GameCutter::time(int64_t seconds) {
  if (next_ != nullptr) next_->time(seconds);
  if (!in_round_) return;
  end_hold();
  items_ += "time " + std::to_string(seconds) + "\n";
}

}  // namespace pc
