// The round's items as script text; a run of equal flag reads is one hold.
#include "web/round_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/flow.h"
#include "game/state.h"

namespace pc {
namespace {

// The flags words of the script's hold item, by the four flags' value (the
// recorder's words; the recorder itself writes files, which the page has
// none of).
constexpr const char* kFlagWords[16] = {
    "none",         "rshift",              "lshift",              "rshift+lshift",
    "ctrl",         "rshift+ctrl",         "lshift+ctrl",         "rshift+lshift+ctrl",
    "alt",          "rshift+alt",          "lshift+alt",          "rshift+lshift+alt",
    "ctrl+alt",     "rshift+ctrl+alt",     "lshift+ctrl+alt",     "rshift+lshift+ctrl+alt"};
static_assert(kRightShift == 1 && kLeftShift == 2 && kCtrl == 4 && kAlt == 8);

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

// One item of the form "WORD TEXT NUMBER\n" appended.
void RoundLog::item(const char* format, const char* text, int64_t number) {
  char line[64];
  const int n = std::snprintf(line, sizeof line, format, text, static_cast<long long>(number));
  if (n > 0) items_.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

void RoundLog::end_hold() {
  if (!holding_) return;
  item("hold %s %lld\n", kFlagWords[hold_flags_ & 0x0F], hold_reads_);
  holding_ = false;
}

std::string RoundLog::round_begins() {
  end_hold();
  std::string body;
  if (in_round_) {
    // The loading's key and the values screen's: the first and the last
    // taken before the first round (the opening show's keys lie between).
    std::swap(body, items_);
    if (opening_.size() > 1) add_key(opening_.back(), body, true);
    if (!opening_.empty()) add_key(opening_.front(), body, true);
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
  add_key(key, items_, false);
}

// A key item at the end of `to` (or at its start).
void RoundLog::add_key(KeyPress key, std::string& to, bool first) {
  std::string line = key_name(key.ascii, key.scan);
  line = line.empty() ? std::string("# a key with no name\n") : "key " + line + '\n';
  if (first) to.insert(0, line);
  else to += line;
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
  item("%stime %lld\n", "", seconds);
}

}  // namespace pc
