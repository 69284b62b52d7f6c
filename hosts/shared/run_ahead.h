// Pacing for a host that lets the game run ahead of real time in bursts:
// the game's own clock moves on by each wait's milliseconds, and the host
// sleeps (or yields to a browser) only when that clock has got more than one
// display refresh ahead of real time, or when the game is about to read its
// input (keys, flags or the clock), which must see the world as it is at the
// game's time. Once it has slept after its last read, nothing it shows can
// answer the player until its next read, and it may run further ahead (the
// quiet lead): a stretch of short waits then wakes the host, and shows its
// screen, that much less often. Speaker changes and screens are stamped with
// the game's clock, so that they can be played and shown at their own time
// however the bursts fall. A game clock that has fallen behind real time runs its waits without
// sleeping until it has caught up; a stall (more than kMaxLagNs behind) is
// forgotten rather than made up. The clock is taken from outside, so the
// logic runs in virtual time as well.
#pragma once

#include <cstdint>

namespace pc {

class RunAhead {
 public:
  // A game clock further behind real time than this has stalled (a hidden
  // page, a dragged window, a suspended process): it jumps to real time.
  static constexpr int64_t kMaxLagNs = 100'000'000;
  static constexpr int64_t kDefaultLeadNs = 1'000'000'000 / 60;

  explicit RunAhead(int64_t lead_ns = kDefaultLeadNs) : lead_(lead_ns), quiet_lead_(lead_ns) {}

  // How far the game may run ahead of real time after a read of its input:
  // one display refresh, so that what the read changed is shown within one.
  // The quiet lead follows it unless set apart.
  void set_lead(int64_t lead_ns) {
    lead_ = lead_ns > 0 ? lead_ns : 0;
    quiet_lead_ = lead_;
  }
  int64_t lead_ns() const { return lead_; }
  // How far it may run ahead once it has slept since its last read (never
  // less than the lead).
  void set_quiet_lead(int64_t lead_ns) { quiet_lead_ = lead_ns > lead_ ? lead_ns : lead_; }
  int64_t quiet_lead_ns() const { return quiet_lead_; }
  // The lead that holds now: the quiet lead, or the lead after a read.
  int64_t current_lead_ns() const { return read_since_sleep_ ? lead_ : quiet_lead_; }
  // Whether the burst that the sleep asked for last ends read no input:
  // nothing it showed answers the player.
  bool quiet_burst() const { return !burst_read_; }

  // Starts (or restarts) the game clock at the real time now_ns.
  void start(int64_t now_ns);
  bool started() const { return started_; }

  // A wait of ms milliseconds asked for at the real time now_ns: the game
  // clock moves on by ms. Returns the real time to sleep until before the
  // game goes on; a value not after now_ns means no sleep.
  int64_t wait(int64_t now_ns, unsigned ms);
  // The game is about to read keys, flags or the clock at the real time
  // now_ns: returns the real time to sleep until first (the game clock's
  // time when it is ahead), or a value not after now_ns.
  int64_t before_input(int64_t now_ns);
  // The game waited for input (a key) until now_ns: that time was spent
  // waiting, not owed, so the game clock picks up at now_ns.
  void after_input_wait(int64_t now_ns);

  // The game stood still (paused) for paused_ns of real time: the game
  // clock's origin moves on by as much, so that its lead or lag on real time
  // and the tempo after the pause are those before it.
  void paused_for(int64_t paused_ns) {
    if (started_ && paused_ns > 0) game_ += paused_ns;
  }

  // The game clock, in nanoseconds of the real clock's scale.
  int64_t game_ns() const { return game_; }
  // How far the game clock is ahead of real time at now_ns (negative behind).
  int64_t lead_at(int64_t now_ns) const { return game_ - now_ns; }

 private:
  void forget_stall(int64_t now_ns);

  int64_t lead_;
  int64_t quiet_lead_;
  int64_t game_ = 0;
  bool started_ = false;
  bool read_since_sleep_ = true;  // input was read since the last sleep
  bool burst_read_ = true;        // ... before the last sleep asked for
};

}  // namespace pc
