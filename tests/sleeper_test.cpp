// The real sleeper on the machine's clock, so in real time: what it sleeps
// is what is measured.
#include "hosts/shared/sleeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;

// The real sleeper on the machine's clock: it wakes no earlier than the
// deadline and, in the median of several waits of 2 ms, within 10 ms of it
// (a bound loose enough for a loaded machine; a sleeper that takes the
// deadline for a duration, or sleeps in coarse ticks, is far past it). A
// deadline already past returns at once.
TEST(Sleeper, RealSleeperReachesItsDeadline) {
  std::vector<int64_t> late;
  for (int k = 0; k < 11; ++k) {
    const int64_t deadline = pc::monotonic_ns() + 2 * kMs;
    pc::sleep_until_ns(deadline);
    const int64_t woke = pc::monotonic_ns();
    ASSERT_GE(woke, deadline);
    late.push_back(woke - deadline);
  }
  std::sort(late.begin(), late.end());
  std::printf("real sleeper, 2 ms waits: lateness median %.3f ms, worst %.3f ms\n",
              static_cast<double>(late[5]) / kMs, static_cast<double>(late.back()) / kMs);
  EXPECT_LT(late[5], 10 * kMs);

  const int64_t before = pc::monotonic_ns();
  pc::sleep_until_ns(before - 5 * kMs);
  EXPECT_LT(pc::monotonic_ns() - before, 10 * kMs);
}

}  // namespace
