// The window host's pacing in virtual time: the run-ahead clock and the plan
// of a sleep's wakes, put together as the host puts them, over a window that
// presents at most once a refresh. Every sleep and every present (whose
// answer from the display is a wake-up of its own) is counted; the game's
// stretches are those of the intro (short waits, no input read) and of play
// at its speeds, with and without the beam.
#include "hosts/shared/wake_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "hosts/shared/run_ahead.h"

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kRefresh = 1'000'000'000 / 60;

TEST(WakePlan, PresentsADueScreenAtOnceAndAFutureOneAtItsTimeOrTheSleepsEnd) {
  const pc::WakePlan plan(kRefresh / 2, 2 * kRefresh);
  struct Case {
    const char* what;
    pc::ScreenDue screen;
    bool quiet;  // the burst before the sleep read no input
    bool present_now;
    int64_t wake;
  };
  // A sleep from 100 ms to 150 ms.
  const Case cases[] = {
      {"unchanged", {false, 90 * kMs, 0}, false, false, 150 * kMs},
      {"drawn before now", {true, 90 * kMs, 0}, false, true, 100 * kMs},
      {"drawn just after now", {true, 101 * kMs, 0}, false, true, 101 * kMs},
      {"drawn well after now", {true, 120 * kMs, 0}, false, false, 120 * kMs},
      {"drawn close to the end", {true, 145 * kMs, 0}, false, false, 150 * kMs},
      {"presented too lately", {true, 90 * kMs, 110 * kMs}, false, false, 110 * kMs},
      {"present allowed close to the end", {true, 90 * kMs, 143 * kMs}, false, false, 150 * kMs},
      {"quiet, drawn two refreshes before the end", {true, 120 * kMs, 0}, true, false, 150 * kMs},
      {"quiet, drawn longer before the end", {true, 110 * kMs, 0}, true, false, 110 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plan.present_now(100 * kMs, 150 * kMs, c.screen), c.present_now);
    EXPECT_EQ(plan.next_wake(100 * kMs, 150 * kMs, c.screen, c.quiet), c.wake);
  }
  // At the sleep's end a changed screen is shown whenever it may be.
  EXPECT_TRUE(plan.present_now(150 * kMs, 150 * kMs, {true, 149 * kMs, 140 * kMs}));
}

// The host's waits and reads over a virtual clock and window.
class Paced {
 public:
  Paced() {
    run.set_lead(kRefresh);
    run.set_quiet_lead(3 * kRefresh);
    run.start(now);
  }

  // The game draws: the screen changes at the game's time.
  void draw() {
    if (!changed) first_unshown = run.game_ns();
    changed = true;
    stamp = run.game_ns();
  }
  void wait(unsigned ms) {
    const int64_t until = run.wait(now, ms);
    if (until > now) sleep_to(until);
  }
  // A read of the flags: returns nothing, records how early it came.
  void read() {
    const int64_t until = run.before_input(now);
    if (until > now) {
      sleep_to(until);
    } else {
      present(now);
    }
    earliest_read = std::min(earliest_read, now - run.game_ns());
    ++reads;
    read_at = now;
    read_shown = false;
  }

  int64_t now = 5'000 * kMs;
  int64_t first_unshown = now;  // the game time of the first change not shown
  pc::RunAhead run;
  pc::WakePlan plan{kRefresh / 2, 2 * kRefresh};
  bool changed = true;
  int64_t stamp = now;
  int64_t last_present = 0;
  // What was counted.
  int64_t sleeps = 0, presents = 0, reads = 0;
  int64_t earliest_read = 0;     // the most a read came before its time (negative)
  int64_t earliest_present = 0;  // the most a picture was shown before its drawing
  int64_t latest_present = 0;    // the most a picture was shown after its drawing
  int64_t longest_unshown = 0;   // the longest a change waited to be shown
  int64_t latest_answer = 0;     // the longest from a read to the picture after it
  int64_t read_at = 0;
  bool read_shown = true;

 private:
  pc::ScreenDue due() const { return {changed, stamp, last_present + kRefresh - kMs / 2}; }
  void present(int64_t deadline) {
    (void)deadline;
    if (!changed || now < due().next_present_ns) return;
    changed = false;
    last_present = now;
    ++presents;
    earliest_present = std::min(earliest_present, now - stamp);
    latest_present = std::max(latest_present, now - stamp);
    longest_unshown = std::max(longest_unshown, now - first_unshown);
    if (!read_shown && stamp >= read_at) {
      latest_answer = std::max(latest_answer, now - read_at);
      read_shown = true;
    }
  }
  void sleep_to(int64_t until) {
    for (;;) {
      if (plan.present_now(now, until, due())) present(until);
      if (now >= until) break;
      now = std::max(now, plan.next_wake(now, until, due(), run.quiet_burst()));
      ++sleeps;
    }
  }
};

struct Stretch {
  const char* name;
  std::function<void(Paced&)> run;  // one round of the game's loop
  double max_wakes_a_second;        // sleeps and presents' answers
  double min_presents_a_second;
};

class PacedStretch : public ::testing::TestWithParam<Stretch> {};

// Ten seconds of each stretch: the wake-ups stay within what its presents
// and reads need, no read comes before the game's time, no picture before
// its drawing, what a read changed is shown within a refresh, and the game's
// time is real time at the end.
TEST_P(PacedStretch, WakesOnlyForPresentsAndReads) {
  const Stretch& s = GetParam();
  Paced p;
  const int64_t start = p.now;
  while (p.run.game_ns() - start < 10'000 * kMs) s.run(p);
  p.read();
  const double seconds = static_cast<double>(p.now - start) / 1e9;
  const double wakes = static_cast<double>(p.sleeps + p.presents) / seconds;
  EXPECT_LE(wakes, s.max_wakes_a_second) << p.sleeps << " sleeps, " << p.presents << " presents";
  EXPECT_GE(static_cast<double>(p.presents) / seconds, s.min_presents_a_second);
  EXPECT_GE(p.earliest_read, 0) << "a read before its time";
  EXPECT_GE(p.earliest_present, -pc::WakePlan::kCloseEnoughNs) << "a picture before its time";
  EXPECT_LE(p.latest_present, 2 * kRefresh) << "a picture too late";
  // A change waits at most for its burst's end, and then for a present
  // merged into a sleep's end after it.
  EXPECT_LE(p.longest_unshown, p.run.quiet_lead_ns() + p.plan.merge_ns(true) + kMs)
      << "a change unshown too long";
  // (The burst after a read ends at the first whole millisecond past a refresh.)
  EXPECT_LE(p.latest_answer, kRefresh + kMs) << "a read's change shown late";
  EXPECT_EQ(p.now, p.run.game_ns()) << "the tempo";
}

void beam(Paced& p, int rows) {
  for (int r = 0; r < rows; ++r) {
    p.draw();
    p.wait(1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PacedStretch,
    ::testing::Values(
        // The intro: a pixel and a 1 ms tone at a time, nothing read.
        Stretch{"IntroShortWaits", [](Paced& p) { beam(p, 1); }, 2 * 20.5, 19.5},
        // Play: the flags read, the ship drawn, the frame's delay.
        Stretch{"PlaySlow",
                [](Paced& p) {
                  p.read();
                  p.draw();
                  p.wait(60);
                },
                2 * 17.0, 16.5},
        Stretch{"PlayMedium",
                [](Paced& p) {
                  p.read();
                  p.draw();
                  p.wait(30);
                },
                2 * 33.5, 33.0},
        // A read every 10 ms needs a sleep each; the presents follow the refresh.
        Stretch{"PlayFast",
                [](Paced& p) {
                  p.read();
                  p.draw();
                  p.wait(10);
                },
                100.5 + 60.0, 49.0},
        // The beam fired: some 150 rows of 1 ms after the read, then the delay.
        Stretch{"PlayFiring",
                [](Paced& p) {
                  p.read();
                  p.draw();
                  beam(p, 150);
                  p.wait(30);
                },
                2 * 23.0, 20.0}),
    [](const ::testing::TestParamInfo<Stretch>& p) { return std::string(p.param.name); });

}  // namespace
