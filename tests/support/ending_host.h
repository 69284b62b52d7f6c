// A host for whole runs with any keys and an end at a chosen moment: virtual
// time, key presses of any codes, flags from a function, and a rule that ends
// the run at the wait it picks, as closing the window or SIGINT does on the
// window host (there the quit is taken at a wait too). Running out of keys
// ends the run as well.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/host.h"
#include "platform/pc/keys.h"

namespace velnox_test {

struct Moment {
  long index;     // waits and key waits so far, this one not counted
  unsigned ms;    // the delay asked for; 0 at a key wait
  bool key_wait;  // a key is wanted and none is there
  bool tone;      // the speaker sounds during the wait (a beep)
  // The game as it stands at the wait.
  int frames;        // frames of the run finished so far
  bool shot_took;    // vl: a shot took effect (and exploded) in this frame
  bool ship_lost;    // a life lost within this frame: the enemy's beam hit
  bool name_wanted;  // fr: the record was beaten, the name is still to come
};

class EndingHost final : public pc::Host {
 public:
  std::deque<pc::KeyPress> keys;
  std::function<uint8_t()> flag_source;
  std::function<bool(const Moment&)> end_here;
  std::vector<Moment> moments;  // every wait, when `keep` is set
  bool keep = false;
  bool ended_at_moment = false;
  bool shut = false;
  long waits = 0;

  int64_t now_ms() override { return ms_; }
  void wait(unsigned ms) override;
  void wait_for_key() override;
  uint8_t flags() override { return flag_source ? flag_source() : 0; }
  int64_t clock_seconds() override { return 1000000000 + ms_ / 1000; }
  void speaker(unsigned hz) override { hz_ = hz; }
  void shutdown(int) override { shut = true; }
  bool speaker_on() const { return hz_ != 0; }

  // The keys of a script (the --script items key and line).
  void add(std::string_view script);

 private:
  Moment moment(unsigned ms, bool key_wait) const;
  void at(const Moment& m);
  int64_t ms_ = 0;
  unsigned hz_ = 0;
};

// Frames of the run so far (counted by note_frame, the run's after_frame),
// and the lives the next frame starts with: one fewer when this frame ended
// the wave with the enemy landed.
extern int run_frames;
extern int lives_after_frame;
void note_frame();

// Everything back to a program's start: graphics, PC services, game state
// and the frame counts.
void fresh_start();

// The program's entry on this host: a fresh start, `before`, the run, then
// the host shut down. Returns the run's status.
int run_program(EndingHost& host, const std::function<void()>& before = {});

// The graphics layer's state is one a new run can start from: colours and
// text settings in range.
void expect_graphics_sane();

// The key waits from the loading to the playfield (speed 3, difficulty d),
// as script items.
std::string to_the_playfield(char difficulty);

}  // namespace velnox_test
