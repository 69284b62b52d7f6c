// The browser host: the page's canvas shows the text or graphics screen, the
// page's keys, touch buttons and gamepads give keys and flags, the speaker's
// changes go to the page's audio worklet stamped with the game's clock, and
// the waits yield to the browser (through Asyncify) only when the game's
// clock has run a display refresh ahead of real time or the game is about to
// read its input. A script (the --script format) may feed keys, flags and
// clock readings as on the headless host; the page's own input is taken too.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "hosts/shared/run_ahead.h"
#include "hosts/shared/script_input.h"
#include "platform/pc/host.h"

namespace pc {

struct WebConfig {
  bool scripted = false;  // the script's keys, holds and times come first
  Script script;
  bool clock_set = false;  // clock_seconds starts here (else the page's date)
  int64_t clock = 0;
  bool test = false;  // shots and key reads are handed to the page's test hook
  // A replay checked: the waits take no real time and the page is not
  // called (no screen, sound, flags or keys of its own).
  bool virtual_time = false;
  // A replay watched: the page's keys and flags do not play (Esc ends it).
  bool watch = false;
};

class WebHost final : public Host {
 public:
  explicit WebHost(WebConfig config);

  // The game clock from the run's start.
  int64_t now_ms() override {
    return config_.virtual_time ? waited_ms_ : (run_.game_ns() - origin_ns_) / 1'000'000;
  }
  void wait(unsigned ms) override;
  void wait_for_key() override;
  uint8_t flags() override;
  int64_t clock_seconds() override;
  void speaker(unsigned hz) override;
  void before_key_read() override;
  void shutdown(int status) override;

  // Hands the page what the game has done since the last yield: the
  // speaker's changes and whether the screen changed.
  void flush();

 private:
  void sync_input();
  void take_requests();
  void show_line_prompt();

  WebConfig config_;
  std::deque<KeyPress> keys_;
  std::deque<HoldItem> holds_;
  std::deque<int64_t> times_;
  RunAhead run_;                // its game clock runs on the page's clock (ns)
  int64_t origin_ns_;           // where it started
  double clock_origin_ms_ = 0;  // the page's time (performance.now) at the start
  int64_t waited_ms_ = 0;       // the waits' milliseconds so far
  unsigned hz_ = 0;
  std::vector<double> changes_;  // game time in ms, then hz, for each change
  bool shut_ = false;
  bool loading_answered_ = false;  // the first key wait is answered with a space
  bool line_shown_ = false;        // the page offers its text field for a line
};

// For the page's entry: the page's clock (performance.now(), ms), a trace
// line for the test hook, and an error for the page's console.
double web_now_ms();
void web_trace_line(const std::string& line);
void web_report_error(const std::string& text);

// While a replay is watched the page's keys are refused; Esc asks the run to
// end, which it does at its next read of the input.
void web_watching(bool on);

}  // namespace pc
