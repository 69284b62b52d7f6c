// The machine's monotonic clock and the sleeper on it, on POSIX systems.
#include "hosts/shared/sleeper.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace pc {

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void sleep_until_ns(int64_t deadline_ns) {
  // A wait too short for the scheduler to hit is spun; a longer one sleeps
  // to the deadline itself, and the spin below only covers an early return.
  constexpr int64_t kSpinNs = 20'000;
  if (deadline_ns - monotonic_ns() > kSpinNs) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
  while (monotonic_ns() < deadline_ns) {
  }
}

void request_fine_timers() {
  // The default slack lets the kernel wake a sleeper up to 50 us late.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

}  // namespace pc
