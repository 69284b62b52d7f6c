// The game clock running ahead of real time, in virtual time: a real clock
// that moves only when the sleeper or the "work" moves it, and a sleeper
// that wakes late by a chosen amount.
#include "hosts/shared/run_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kUs = 1'000;
constexpr int64_t kRefresh = 1'000'000'000 / 60;

class RunAheadTime : public ::testing::Test {
 protected:
  int64_t now = 7'000 * kMs;
  int64_t late = 0;  // each sleep wakes this late
  int sleeps = 0;
  int64_t max_lead = 0;  // the most the game clock got ahead of real time
  pc::RunAhead pacing{kRefresh};

  void SetUp() override { pacing.start(now); }

  void sleep_until(int64_t deadline) {
    if (deadline <= now) return;
    now = deadline + late;
    ++sleeps;
  }
  void delay(unsigned ms) {
    sleep_until(pacing.wait(now, ms));
    max_lead = std::max(max_lead, pacing.lead_at(now));
  }
  // A read of keys, flags or the clock: returns how far the game clock was
  // ahead of real time when the read was made.
  int64_t read_input() {
    sleep_until(pacing.before_input(now));
    return pacing.lead_at(now);
  }
};

TEST_F(RunAheadTime, ShortWaitsRunInBurstsOfOneRefresh) {
  // The intro's tones: a thousand 1 ms waits and no input read.
  const int64_t start = now;
  for (int k = 0; k < 1000; ++k) delay(1);
  EXPECT_EQ(pacing.game_ns() - start, 1000 * kMs);
  EXPECT_LE(max_lead, kRefresh);
  // One sleep per refresh or so, not one per wait.
  EXPECT_GE(sleeps, 1000 / 17 - 1);
  EXPECT_LE(sleeps, 1000 / 17 + 1);
  // Real time has kept up: the game clock is at most one refresh ahead.
  EXPECT_GE(now, pacing.game_ns() - kRefresh);
}

TEST_F(RunAheadTime, InputIsReadOnlyOnceRealTimeHasCaughtUp) {
  for (const unsigned ms : {1U, 10U, 16U, 17U, 60U}) {
    delay(ms);
    EXPECT_LE(read_input(), 0) << "after a wait of " << ms << " ms";
  }
  EXPECT_EQ(pacing.before_input(now), now) << "a second read needs no sleep";
}

TEST_F(RunAheadTime, FramesKeepTheirTempoThoughWakeUpsAreLate) {
  // 119 frames of flag read, drawing and a 10 ms delay, each sleep 1.5 ms late.
  late = 1'500 * kUs;
  const int64_t start = now;
  for (int k = 0; k < 119; ++k) {
    read_input();
    now += 300 * kUs;  // drawing
    delay(10);
  }
  read_input();
  // Late wake-ups do not add up: only the last one shows.
  EXPECT_EQ(now - start, 1'190 * kMs + late);
}

TEST_F(RunAheadTime, LagUnderTheLimitIsMadeUpWithoutSleeping) {
  now += 50 * kMs;  // the game worked 50 ms between two waits
  const int before = sleeps;
  for (int k = 0; k < 40; ++k) delay(1);
  EXPECT_EQ(sleeps, before) << "owed waits pass without sleeping";
  for (int k = 0; k < 30; ++k) delay(1);
  read_input();
  EXPECT_EQ(now, 7'000 * kMs + 70 * kMs);
}

TEST_F(RunAheadTime, StallIsForgottenNotMadeUp) {
  now += 400 * kMs;  // a hidden page, a dragged window
  delay(10);
  EXPECT_EQ(pacing.game_ns(), now + 10 * kMs);
  const int64_t before = now;
  read_input();
  EXPECT_EQ(now - before, 10 * kMs);
}

TEST_F(RunAheadTime, TimeSpentWaitingForAKeyIsNotOwed) {
  read_input();
  now += 30 * kMs;  // the player thinks, under the stall limit
  pacing.after_input_wait(now);
  EXPECT_EQ(pacing.game_ns(), now);
  const int64_t before = now;
  delay(60);
  read_input();
  EXPECT_EQ(now - before, 60 * kMs) << "the wait after the key lasts in full";
}

// A pause (the player's, or the window looking away) stops the game at a
// wait for a while of real time; the clock's origin moves by as much, so the
// game neither races to make the pause up nor loses its lead. Short pauses
// (under the stall limit) and long ones, in the intro's 1 ms waits and in
// frames of 10 ms.
TEST_F(RunAheadTime, TempoIsTheSameAfterAPause) {
  struct Case {
    const char* what;
    unsigned wait_ms;
    int64_t pause;
  };
  const Case cases[] = {
      {"intro, short pause", 1, 80 * kMs},
      {"intro, long pause", 1, 5'000 * kMs},
      {"frames, short pause", 10, 60 * kMs},
      {"frames, long pause", 10, 90'000 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pacing.start(now);
    // Real time for 200 ms of game time, read at the end by an input read.
    auto stretch = [&] {
      const int64_t real0 = now;
      for (unsigned k = 0; k < 200 / c.wait_ms; ++k) delay(c.wait_ms);
      read_input();
      return now - real0;
    };
    const int64_t before = stretch();
    for (int k = 0; k < 5; ++k) delay(c.wait_ms);  // ahead of real time when paused
    const int64_t lead = pacing.lead_at(now);
    now += c.pause;
    pacing.paused_for(c.pause);
    EXPECT_EQ(pacing.lead_at(now), lead) << "the lead is kept across the pause";
    read_input();
    const int64_t after = stretch();
    EXPECT_NEAR(static_cast<double>(after), static_cast<double>(before),
                static_cast<double>(before) / 100.0);
    EXPECT_NEAR(static_cast<double>(after), 200.0 * kMs, 2.0 * kMs);
  }
}

TEST_F(RunAheadTime, WaitsRunAheadOnlyUpToTheLead) {
  struct Case {
    int64_t lead;
    unsigned ms;
    bool sleeps;
  };
  const std::vector<Case> cases = {{kRefresh, 16, false},
                                   {kRefresh, 17, true},
                                   {0, 1, true},
                                   {8 * kMs, 8, false},
                                   {8 * kMs, 9, true}};
  for (const Case& c : cases) {
    pc::RunAhead r(c.lead);
    r.start(0);
    const int64_t until = r.wait(0, c.ms);
    EXPECT_EQ(until > 0, c.sleeps) << "lead " << c.lead << " ns, wait " << c.ms << " ms";
    if (c.sleeps) {
      EXPECT_EQ(until, static_cast<int64_t>(c.ms) * kMs);
    }
  }
}

// Once the game has slept since its last read it may run the quiet lead
// ahead; a read brings the lead back to one refresh for the burst after it.
TEST_F(RunAheadTime, QuietStretchesRunTheQuietLeadAheadAndAReadEndsThem) {
  constexpr int64_t kQuiet = 3 * kRefresh;
  pacing.set_quiet_lead(kQuiet);
  read_input();
  // The burst after the read: one refresh, then bursts of the quiet lead.
  std::vector<int64_t> bursts;
  int64_t since = now;
  for (int k = 0; k < 400; ++k) {
    const int before = sleeps;
    delay(1);
    if (sleeps != before) {
      bursts.push_back(now - since);
      since = now;
    }
  }
  ASSERT_GE(bursts.size(), 4U);
  EXPECT_EQ(bursts[0], 17 * kMs);
  for (std::size_t k = 1; k < bursts.size(); ++k) EXPECT_EQ(bursts[k], 50 * kMs) << k;
  EXPECT_LE(max_lead, kQuiet);
  // Input is still read only once real time has caught up, and the burst
  // after it is one refresh again.
  EXPECT_LE(read_input(), 0);
  const int before = sleeps;
  for (int k = 0; k < 17; ++k) delay(1);
  EXPECT_EQ(sleeps, before + 1) << "the 17th wait ends the first burst";
  // The game's clock kept every wait.
  EXPECT_EQ(pacing.game_ns(), 7'000 * kMs + 417 * kMs);
}

// Whether the burst a sleep ends read any input: after a read, the sleep
// that ends its burst is not quiet, the next one is; a read that must wait
// for real time ends a quiet burst or not as it came.
TEST_F(RunAheadTime, ASleepSaysWhetherItsBurstReadInput) {
  pacing.set_quiet_lead(3 * kRefresh);
  read_input();
  delay(20);
  EXPECT_FALSE(pacing.quiet_burst()) << "the burst with the read";
  delay(60);
  EXPECT_TRUE(pacing.quiet_burst());
  delay(5);
  read_input();  // sleeps 5 ms: the burst read nothing before
  EXPECT_TRUE(pacing.quiet_burst());
  delay(5);
  read_input();
  EXPECT_FALSE(pacing.quiet_burst()) << "a read, then a read that waits";
}

TEST(RunAhead, TheQuietLeadIsNeverShorterThanTheLead) {
  pc::RunAhead r(kRefresh);
  EXPECT_EQ(r.quiet_lead_ns(), kRefresh);
  r.set_quiet_lead(kRefresh / 2);
  EXPECT_EQ(r.quiet_lead_ns(), kRefresh);
  r.set_quiet_lead(4 * kRefresh);
  r.set_lead(8 * kMs);  // a new display: the quiet lead follows until set again
  EXPECT_EQ(r.quiet_lead_ns(), 8 * kMs);
}

TEST(RunAhead, StartsAtTheFirstCallWhenNotStarted) {
  pc::RunAhead r;
  EXPECT_FALSE(r.started());
  EXPECT_EQ(r.before_input(5 * kMs), 5 * kMs);
  EXPECT_EQ(r.game_ns(), 5 * kMs);
  r.set_lead(-3);
  EXPECT_EQ(r.lead_ns(), 0);
}

}  // namespace
