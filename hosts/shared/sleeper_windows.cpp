// The machine's monotonic clock and the sleeper on it, on Windows: the
// performance counter, and a high-resolution waitable timer per thread; where
// the system has none (before Windows 10 1803), an ordinary waitable timer
// with the system's timer period set to 1 ms.
#include <windows.h>
#include <timeapi.h>

#include "hosts/shared/sleeper.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace pc {
namespace {

int64_t counter_frequency() {
  LARGE_INTEGER f{};
  QueryPerformanceFrequency(&f);
  return f.QuadPart;
}

// The 1 ms timer period, asked for once for the whole process and kept to
// its end (the system gives it back when the process ends).
void fine_system_period() {
  static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

// The calling thread's timer, made on first use and closed when the thread
// ends.
struct Timer {
  HANDLE handle = nullptr;
  Timer() {
    handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (handle == nullptr) {
      fine_system_period();
      handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
  }
  ~Timer() {
    if (handle != nullptr) CloseHandle(handle);
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
};

HANDLE thread_timer() {
  thread_local Timer timer;
  return timer.handle;
}

}  // namespace

int64_t monotonic_ns() {
  static const int64_t frequency = counter_frequency();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return now.QuadPart / frequency * 1'000'000'000 +
         now.QuadPart % frequency * 1'000'000'000 / frequency;
}

void sleep_until_ns(int64_t deadline_ns) {
  // As on POSIX: a wait too short for the timer is spun; a longer one sleeps
  // to the deadline, and the spin below only covers an early return.
  constexpr int64_t kSpinNs = 20'000;
  const int64_t left = deadline_ns - monotonic_ns();
  if (left > kSpinNs) {
    HANDLE timer = thread_timer();
    LARGE_INTEGER due{};
    due.QuadPart = -(left / 100);  // relative, in units of 100 ns
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer, INFINITE);
    } else {
      fine_system_period();
      Sleep(static_cast<DWORD>(left / 1'000'000));
    }
  }
  while (monotonic_ns() < deadline_ns) {
  }
}

void request_fine_timers() { thread_timer(); }

}  // namespace pc
