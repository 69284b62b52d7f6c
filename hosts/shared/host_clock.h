// The clock a host paces its waits on and sleeps by: the machine's
// (sleeper.h), or a virtual one that a test moves and that counts the sleeps.
#pragma once

#include <cstdint>

#include "hosts/shared/sleeper.h"

namespace pc {

class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual int64_t now_ns() = 0;
  // Sleeps until now_ns() reaches deadline_ns (absolute).
  virtual void sleep_until_ns(int64_t deadline_ns) = 0;
};

// The machine's monotonic clock and sleeper.
class MachineClock final : public HostClock {
 public:
  int64_t now_ns() override { return monotonic_ns(); }
  void sleep_until_ns(int64_t deadline_ns) override { pc::sleep_until_ns(deadline_ns); }
};

}  // namespace pc
