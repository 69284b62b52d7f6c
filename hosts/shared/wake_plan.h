// When a host that sleeps until real time reaches the game's time shows the
// screen on the way: the moments it wakes are the end of the sleep and the
// presents, and a present that falls close to the end is made at the end
// instead of costing a wake-up of its own. Pure arithmetic on the clock's
// nanoseconds, so that the pacing runs in virtual time as well.
#pragma once

#include <cstdint>

namespace pc {

// The screen as the sleeping host sees it.
struct ScreenDue {
  bool changed = false;         // it differs from what the window shows
  int64_t stamp_ns = 0;         // the game time it was last drawn at
  int64_t next_present_ns = 0;  // the earliest the window may present again
};

class WakePlan {
 public:
  // A screen drawn this little after the moment is shown at once rather
  // than woken for.
  static constexpr int64_t kCloseEnoughNs = 2'000'000;

  // A present that would come within merge_ns of the sleep's end is made at
  // the end: at most that late, for one wake-up less; within quiet_merge_ns
  // when the burst before the sleep read no input, so that nothing shown
  // late answers the player.
  explicit WakePlan(int64_t merge_ns = 0, int64_t quiet_merge_ns = 0) {
    set_merge(merge_ns, quiet_merge_ns);
  }
  void set_merge(int64_t merge_ns, int64_t quiet_merge_ns) {
    merge_ = merge_ns > 0 ? merge_ns : 0;
    quiet_merge_ = quiet_merge_ns > merge_ ? quiet_merge_ns : merge_;
  }
  int64_t merge_ns(bool quiet) const { return quiet ? quiet_merge_ : merge_; }

  // At now_ns, in a sleep to until_ns: whether to present the screen now.
  bool present_now(int64_t now_ns, int64_t until_ns, const ScreenDue& screen) const;
  // When to wake next (never after until_ns; now_ns or before when the
  // sleep is over); `quiet`: the burst before the sleep read no input.
  int64_t next_wake(int64_t now_ns, int64_t until_ns, const ScreenDue& screen,
                    bool quiet = false) const;

 private:
  int64_t merge_ = 0;
  int64_t quiet_merge_ = 0;
};

}  // namespace pc
