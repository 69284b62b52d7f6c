// Sleep-debt pacing in virtual time (a clock that moves only when the
// sleeper or the "work" moves it, and a sleeper that wakes late by a chosen
// amount), and the real sleeper on the machine's clock.
#include "hosts/shared/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kUs = 1'000;

class VirtualTime : public ::testing::Test {
 protected:
  // Each sleep wakes this late (cycled through).
  std::vector<int64_t> lateness{70 * kUs};
  int64_t now = 5'000 * kMs;
  int sleeps = 0;
  pc::Pacer pacer;

  void delay(unsigned ms) {
    pc::pace_wait(
        pacer, ms, [this] { return now; },
        [this](int64_t deadline) {
          now = deadline + lateness[static_cast<std::size_t>(sleeps) % lateness.size()];
          ++sleeps;
        });
  }
};

TEST_F(VirtualTime, LateWakeUpsDoNotAddUp) {
  const int64_t start = now;
  for (int k = 0; k < 10'000; ++k) delay(1);
  // Only the last wait's lateness is still owed.
  EXPECT_EQ(now - start, 10'000 * kMs + 70 * kUs);
  EXPECT_EQ(pacer.debt_ns(), 70 * kUs);
}

TEST_F(VirtualTime, UnevenLatenessStaysOnTempo) {
  lateness = {10 * kUs, 400 * kUs, 90 * kUs, 1'200 * kUs, 0, 55 * kUs};
  const int64_t start = now;
  for (int k = 0; k < 119; ++k) delay(10);
  EXPECT_LE(now - start - 1'190 * kMs, 1'200 * kUs);
  EXPECT_GE(now - start, 1'190 * kMs);
}

TEST_F(VirtualTime, WorkBetweenWaitsStillAddsToTheFrame) {
  const int64_t start = now;
  for (int k = 0; k < 100; ++k) {
    now += 300 * kUs;  // drawing between two delays
    delay(10);
  }
  EXPECT_EQ(now - start, 100 * (10 * kMs + 300 * kUs) + 70 * kUs);
}

TEST_F(VirtualTime, DebtLargerThanAWaitIsTakenOffSeveralWaits) {
  lateness = {3'500 * kUs, 0};
  const int64_t start = now;
  delay(1);  // wakes 3.5 ms late
  EXPECT_EQ(pacer.debt_ns(), 3'500 * kUs);
  const int sleeps_before = sleeps;
  delay(1);
  delay(1);
  delay(1);
  EXPECT_EQ(sleeps, sleeps_before) << "owed waits pass without sleeping";
  EXPECT_EQ(pacer.debt_ns(), 500 * kUs);
  delay(1);
  EXPECT_EQ(now - start, 5 * kMs);
  EXPECT_EQ(pacer.debt_ns(), 0);
}

TEST_F(VirtualTime, StallIsForgottenNotMadeUp) {
  lateness = {250 * kMs, 0};
  delay(10);  // the window was dragged for a quarter of a second
  EXPECT_EQ(pacer.debt_ns(), 0);
  const int64_t before = now;
  delay(10);
  EXPECT_EQ(now - before, 10 * kMs);
}

TEST_F(VirtualTime, EarlyWakeUpNeverLengthensTheNextWait) {
  lateness = {-200 * kUs};
  delay(5);
  EXPECT_EQ(pacer.debt_ns(), 0);
  lateness = {0};
  const int64_t before = now;
  delay(5);
  EXPECT_EQ(now - before, 5 * kMs);
}

TEST(Pacer, DeadlineNeverBeforeTheCall) {
  pc::Pacer pacer;
  EXPECT_EQ(pacer.begin(0, 1), 1 * kMs);
  pacer.end(50 * kMs);  // 49 ms late: owed
  EXPECT_EQ(pacer.begin(60 * kMs, 1), 60 * kMs);
  EXPECT_EQ(pacer.begin(60 * kMs, 0), 60 * kMs);
}

// The real sleeper on the machine's clock: it wakes no earlier than the
// deadline and, in the median of several waits of 2 ms, within 10 ms of it
// (a bound loose enough for a loaded machine; a sleeper that takes the
// deadline for a duration, or sleeps in coarse ticks, is far past it). A
// deadline already past returns at once.
TEST(Pacer, RealSleeperReachesItsDeadline) {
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
