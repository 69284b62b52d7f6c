// Waits that keep their tempo: each wait lasts its milliseconds from the
// moment it is asked for, but the time by which earlier waits woke late is
// taken off the next ones, so late wake-ups do not add up. The logic takes
// its clock and sleeper from outside, so it runs in virtual time as well.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

class Pacer {
 public:
  // More debt than this means a stall (a dragged window, a suspended
  // process): it is forgotten rather than made up by rushing.
  static constexpr int64_t kMaxDebtNs = 100'000'000;

  // A wait of ms asked for at now_ns: the absolute time to wake at.
  // Never earlier than now_ns.
  int64_t begin(int64_t now_ns, unsigned ms);
  // The wait begun last ended at now_ns.
  void end(int64_t now_ns);

  int64_t debt_ns() const { return debt_; }

 private:
  int64_t debt_ = 0;
  int64_t ideal_end_ = 0;
};

// A whole wait: begin, sleep to the deadline, end.
void pace_wait(Pacer& pacer, unsigned ms, const std::function<int64_t()>& clock_ns,
               const std::function<void(int64_t)>& sleep_until_ns);

// The machine's monotonic clock in nanoseconds.
int64_t monotonic_ns();
// Sleeps until the monotonic clock reaches deadline_ns (absolute); a wait of
// only a few microseconds is spun instead. A late wake-up is left to the
// pacer's debt rather than prevented by spinning.
void sleep_until_ns(int64_t deadline_ns);
// Asks the system for fine timer wake-ups for the calling thread.
void request_fine_timers();

}  // namespace pc
