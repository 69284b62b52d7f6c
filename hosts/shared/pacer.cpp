// Sleep-debt pacing of waits, and the real clock and sleeper behind it.
#include "hosts/shared/pacer.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace pc {

int64_t Pacer::begin(int64_t now_ns, unsigned ms) {
  ideal_end_ = now_ns + static_cast<int64_t>(ms) * 1'000'000;
  return std::max(now_ns, ideal_end_ - debt_);
}

void Pacer::end(int64_t now_ns) {
  // Lateness past the ideal end, plus what was still owed and not taken off.
  debt_ = std::max<int64_t>(0, debt_ + (now_ns - ideal_end_));
  if (debt_ > kMaxDebtNs) debt_ = 0;
}

void pace_wait(Pacer& pacer, unsigned ms, const std::function<int64_t()>& clock_ns,
               const std::function<void(int64_t)>& sleep_until_ns_fn) {
  const int64_t deadline = pacer.begin(clock_ns(), ms);
  if (clock_ns() < deadline) sleep_until_ns_fn(deadline);
  pacer.end(clock_ns());
}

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
