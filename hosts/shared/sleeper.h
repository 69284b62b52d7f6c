// The machine's clock and the sleeper the window host waits with: sleeps to
// absolute deadlines, so that a late wake-up is not added to the next wait
// (the run-ahead pacing, run_ahead.h, decides the deadlines).
#pragma once

#include <cstdint>

namespace pc {

// The machine's monotonic clock in nanoseconds.
int64_t monotonic_ns();
// Sleeps until the monotonic clock reaches deadline_ns (absolute); a wait of
// only a few microseconds is spun instead. A late wake-up is left to the
// caller's pacing rather than prevented by spinning.
void sleep_until_ns(int64_t deadline_ns);
// Asks the system for fine timer wake-ups for the calling thread.
void request_fine_timers();

}  // namespace pc
