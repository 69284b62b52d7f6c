// Ctrl-C in the terminal of a headless run ends it at the next wait with
// status 0, as a closed window does.
#include <csignal>

#include <gtest/gtest.h>

#include "app/interrupt.h"
#include "hosts/shared/stop.h"
#include "platform/pc/pc.h"
#include "tests/support/harness.h"

namespace {

struct Interrupted : ::testing::Test {
  void SetUp() override {
    pc::catch_stop_signals();
    std::raise(SIGINT);
  }
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    pc::clear_stop();
  }
};

TEST_F(Interrupted, DelayEndsTheRunWithStatusZero) {
  velnox_test::Headless pc_box("key a\n");
  bool went_on = false;
  EXPECT_EQ(pc_box.run([&] {
    pc::delay(1);
    went_on = true;
  }),
            0);
  EXPECT_FALSE(went_on);
}

TEST_F(Interrupted, KeyWaitEndsTheRunThoughKeysAreLeft) {
  velnox_test::Headless pc_box("key a\n");
  EXPECT_EQ(pc_box.run([] { pc::getch(); }), 0);
}

TEST(NotInterrupted, WaitsAndKeysRunOn) {
  pc::clear_stop();
  velnox_test::Headless pc_box("key a\n");
  int code = 0;
  EXPECT_EQ(pc_box.run([&] {
    pc::delay(5);
    code = pc::getch();
  }),
            -1);
  EXPECT_EQ(code, 'a');
  EXPECT_EQ(pc_box.now_ms(), 5);
}

}  // namespace
