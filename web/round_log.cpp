// The round's items as script text; a run of equal flag reads is one hold.
#include "web/round_log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/flow.h"
#include "game/state.h"

namespace pc {
namespace {

// A flags word as the script's hold item reads it (the recorder's words;
// the recorder itself writes files, which the page has none of).
std::string flags_word(uint8_t flags) {
  struct Bit {
    uint8_t bit;
    const char* name;
  };
  constexpr Bit kBits[] = {
      {kRightShift, "rshift"}, {kLeftShift, "lshift"}, {kCtrl, "ctrl"}, {kAlt, "alt"}};
  std::string out;
  for (const Bit& b : kBits) {
    if ((flags & b.bit) == 0) continue;
    if (!out.empty()) out += '+';
    out += b.name;
  }
  return out.empty() ? "none" : out;
}

std::string key_line(KeyPress key) {
  const std::string name = key_name(key.ascii, key.scan);
  return name.empty() ? std::string{} : "key " + name + "\n";
}

}  // namespace

RoundStart round_start_now() {
  RoundStart s;
  s.record = velnox::rec;
  s.holder.assign(velnox::hig, strnlen(velnox::hig, 3));
  s.carried = {static_cast<double>(velnox::xp), velnox::yp, static_cast<double>(velnox::xv),
               velnox::yv, static_cast<double>(velnox::xb), velnox::yb};
  return s;
}

void set_round_start(const RoundStart& s) {
  if (!std::isnan(s.record)) {
    velnox::rec = static_cast<float>(s.record);
    std::memset(velnox::hig, 0, sizeof velnox::hig);
    std::memcpy(velnox::hig, s.holder.data(), std::min<std::size_t>(3, s.holder.size()));
  }
  // A value not given (NaN) stays as the game starts it.
  const auto whole = [](int16_t& to, double v) {
    if (!std::isnan(v)) to = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
  };
  const auto real = [](float& to, double v) {
    if (!std::isnan(v)) to = static_cast<float>(v);
  };
  whole(velnox::xp, s.carried[0]);
  real(velnox::yp, s.carried[1]);
  whole(velnox::xv, s.carried[2]);
  real(velnox::yv, s.carried[3]);
  whole(velnox::xb, s.carried[4]);
  real(velnox::yb, s.carried[5]);
}

RoundGame round_game_now(bool named) {
  RoundGame g;
  g.score = velnox::score;
  g.enemies = velnox::die;
  g.waves = velnox::wave_number;
  for (int k = 0; k < 3; ++k) {
    if (velnox::vel[k] == velnox::gr) g.speed = k + 1;
  }
  g.difficulty = velnox::df + 1;
  if (named) g.name.assign(velnox::hig, strnlen(velnox::hig, 3));
  return g;
}

void RoundLog::end_hold() {
  if (!holding_) return;
  items_ += "hold " + flags_word(hold_flags_) + " " + std::to_string(hold_reads_) + "\n";
  holding_ = false;
}

std::string RoundLog::round_begins() {
  end_hold();
  std::string body;
  if (in_round_) {
    // The loading's key and the values screen's: the first and the last
    // taken before the first round (the opening show's keys lie between).
    if (!opening_.empty()) body += key_line(opening_.front());
    if (opening_.size() > 1) body += key_line(opening_.back());
    body += items_;
  }
  in_round_ = true;
  items_.clear();
  line_read_ = false;
  return body;
}

void RoundLog::key(KeyPress key) {
  if (next_ != nullptr) next_->key(key);
  if (!in_round_) {
    opening_.push_back(key);
    return;
  }
  end_hold();
  const std::string item = key_line(key);
  items_ += item.empty() ? "# a key with no name\n" : item;
}

void RoundLog::begin_line(std::size_t limit) {
  if (next_ != nullptr) next_->begin_line(limit);
  if (in_round_) line_read_ = true;
}

void RoundLog::end_line() {
  if (next_ != nullptr) next_->end_line();
}

void RoundLog::flags(uint8_t flags) {
  if (next_ != nullptr) next_->flags(flags);
  if (!in_round_) return;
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

void RoundLog::time(int64_t seconds) {
  if (next_ != nullptr) next_->time(seconds);
  if (!in_round_) return;
  end_hold();
  items_ += "time " + std::to_string(seconds) + "\n";
}

}  // namespace pc
