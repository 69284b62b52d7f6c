// The wakes of a sleep: its end, and the presents that cannot wait for it.
#include "hosts/shared/wake_plan.h"

#include <algorithm>

namespace pc {

namespace {

// When the screen may be shown: once real time has reached the game time it
// was drawn at, and the window may present again.
int64_t showable_at(const ScreenDue& screen) {
  return std::max(screen.stamp_ns, screen.next_present_ns);
}

}  // namespace

bool WakePlan::present_now(int64_t now_ns, int64_t until_ns, const ScreenDue& screen) const {
  if (!screen.changed || now_ns < screen.next_present_ns) return false;
  // Drawn by now (or about to be), or the sleep is over.
  return now_ns + kCloseEnoughNs >= screen.stamp_ns || now_ns >= until_ns;
}

int64_t WakePlan::next_wake(int64_t now_ns, int64_t until_ns, const ScreenDue& screen,
                            bool quiet) const {
  if (!screen.changed) return until_ns;
  const int64_t at = showable_at(screen);
  if (at >= until_ns - merge_ns(quiet)) return until_ns;
  return std::clamp(at, now_ns, until_ns);
}

}  // namespace pc
