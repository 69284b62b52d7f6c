// The emblem capture and the opening show.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "screens/intro.h"
#include "tests/support/harness.h"

namespace {

using velnox::scr;
using velnox::scr2;
using velnox_test::count_pixels;
using velnox_test::Headless;

constexpr int kNameBeeps = 219 * 66;
constexpr int kShotDownBeeps = 56;
constexpr int kAnosBeeps = 304 * 65 * 5;

int nonzero(std::span<const uint8_t> bytes) {
  int n = 0;
  for (const uint8_t b : bytes) n += b != 0;
  return n;
}

class IntroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velnox_test::open_graphics();
    velnox_test::load_built_sprites();
  }
  Headless pc_;
};

TEST_F(IntroTest, CapturesHoldTheEmblemsAndLeaveTheStateTheShowExpects) {
  EXPECT_EQ(pc_.run(velnox::GetKVO), -1);
  // Both captures hold text: colour 3 for the first emblem, 2 for the second.
  EXPECT_GT(nonzero(scr), 300);
  EXPECT_GT(nonzero(scr2), 300);
  for (const uint8_t c : scr) EXPECT_TRUE(c == 0 || c == 3);
  for (const uint8_t c : scr2) EXPECT_TRUE(c == 0 || c == 2);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0), 320 * 200);
  EXPECT_EQ(gfx::getcolor(), 2);
  gfx::textsettingstype s{};
  gfx::gettextsettings(&s);
  EXPECT_EQ(s.font, 4);
  EXPECT_EQ(s.charsize, 8);
  EXPECT_EQ(s.direction, 0);
}

TEST_F(IntroTest, FirstCaptureIsColumnByColumn) {
  velnox::capture_kvo();
  for (int i = 0; i < 220; ++i) {
    for (int r = 0; r < 25; ++r) {
      ASSERT_EQ(scr[i * 25 + r], gfx::getpixel(40 + i, 10 + r)) << i << "," << r;
    }
  }
}

TEST_F(IntroTest, SecondCaptureInvertsTheRectangleAsItReads) {
  velnox::capture_anos();
  int text = 0;
  for (int i = 0; i < 305; ++i) {
    for (int r = 0; r < 65; ++r) {
      const int stored = scr2[i * 65 + r];
      // Black shows 3, the text's colour 2 shows 1.
      ASSERT_EQ(gfx::getpixel(10 + i, 120 + r), 3 - stored) << i << "," << r;
      text += stored != 0;
    }
  }
  EXPECT_GT(text, 300);
  EXPECT_EQ(count_pixels(10, 120, 314, 184, 3) + count_pixels(10, 120, 314, 184, 1), 305 * 65);
  // Outside the rectangle nothing is inverted.
  EXPECT_EQ(count_pixels(0, 185, 319, 199, 3), 0);
  EXPECT_EQ(count_pixels(315, 0, 319, 199, 3), 0);
  EXPECT_EQ(count_pixels(0, 0, 9, 199, 3), 0);
}

TEST_F(IntroTest, ShipPaintsTheFirstEmblemSevenColumnsRight) {
  velnox::GetKVO();
  const int before = pc_.sound_calls();
  EXPECT_EQ(pc_.run(velnox::intro_ship_paints_name), -1);
  EXPECT_EQ(pc_.sound_calls() - before, kNameBeeps);
  for (int i = 0; i <= 218; ++i) {
    for (int r = 0; r < 25; ++r) {
      ASSERT_EQ(gfx::getpixel(47 + i, 10 + r), scr[i * 25 + r])
          << "capture column " << i << ", row " << r;
    }
  }
  // Column 266 repeats capture column 218; 219 is never painted.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(gfx::getpixel(266, 10 + r), scr[218 * 25 + r]);
  // Nothing else is left: no ship, no beam, no spark.
  EXPECT_EQ(count_pixels(0, 35, 319, 199, 0), 320 * 165);
  EXPECT_EQ(count_pixels(0, 0, 46, 34, 0), 47 * 35);
  EXPECT_EQ(count_pixels(267, 0, 319, 34, 0), 53 * 35);
  EXPECT_EQ(count_pixels(0, 0, 319, 9, 0), 320 * 10);
}

TEST_F(IntroTest, ShipIsShotDownWithOneBeamAndNothingStays) {
  velnox::GetKVO();
  pc_.run(velnox::intro_ship_paints_name);
  const int before = pc_.sound_calls();
  EXPECT_EQ(pc_.run(velnox::intro_ship_shot_down), -1);
  EXPECT_EQ(pc_.sound_calls() - before, kShotDownBeeps);
  EXPECT_EQ(count_pixels(0, 35, 319, 199, 0), 320 * 165);
  // The painted emblem is untouched.
  for (int i = 0; i <= 218; ++i) {
    for (int r = 0; r < 25; ++r) ASSERT_EQ(gfx::getpixel(47 + i, 10 + r), scr[i * 25 + r]);
  }
}

TEST_F(IntroTest, EnemyPaintsTheSecondEmblemInPlaceAndVanishesAtTheEdge) {
  velnox::GetKVO();
  const int before = pc_.sound_calls();
  EXPECT_EQ(pc_.run([] {
    for (int16_t i = 0; i <= 301; ++i) velnox::intro_enemy_paints_anos_column(i);
  }),
            -1);
  // Column 301 drew the enemy at x = 304, its last place on the screen.
  EXPECT_GT(count_pixels(304, 100, 319, 115, 0), 0);
  EXPECT_LT(count_pixels(304, 100, 319, 115, 0), 256);
  EXPECT_EQ(count_pixels(0, 100, 303, 115, 0), 304 * 16);
  // Columns 302 and 303 erase it and try x = 305 and 306, which would pass
  // column 319: nothing of it is seen.
  velnox::intro_enemy_paints_anos_column(302);
  EXPECT_EQ(count_pixels(0, 100, 319, 115, 0), 320 * 16);
  velnox::intro_enemy_paints_anos_column(303);
  EXPECT_EQ(count_pixels(0, 100, 319, 115, 0), 320 * 16);
  EXPECT_EQ(pc_.sound_calls() - before, kAnosBeeps);

  // The whole scene, from the start, ends the same way.
  gfx::cleardevice();
  EXPECT_EQ(pc_.run(velnox::intro_enemy_paints_anos), -1);
  for (int i = 0; i <= 303; ++i) {
    for (int r = 0; r < 65; ++r) {
      ASSERT_EQ(gfx::getpixel(10 + i, 120 + r), scr2[i * 65 + r])
          << "capture column " << i << ", row " << r;
    }
  }
  // Capture column 304 is never painted; nothing else is left.
  EXPECT_EQ(count_pixels(314, 120, 314, 184, 0), 65);
  EXPECT_EQ(count_pixels(0, 0, 319, 119, 0), 320 * 120);
  EXPECT_EQ(count_pixels(0, 185, 319, 199, 0), 320 * 15);
  EXPECT_EQ(count_pixels(0, 120, 9, 184, 0), 10 * 65);
  EXPECT_EQ(count_pixels(314, 120, 319, 184, 0), 6 * 65);
}

TEST_F(IntroTest, KeyPressedWhileTheEnemyPaintsAnswersTheCurtainsWait) {
  velnox::GetKVO();
  EXPECT_EQ(pc_.run([] {
    for (int16_t i = 0; i <= 303; ++i) {
      velnox::intro_enemy_paints_anos_column(i);
      if (i == 150) pc::keyboard_push('a', 0x1E);  // typed while it paints
    }
  }),
            -1);
  const int64_t before = pc_.now_ms();
  // No script key: a wait for a key would end the run with status 0.
  EXPECT_EQ(pc_.run(velnox::intro_curtain), -1);
  EXPECT_EQ(pc_.keys_read(), 1);
  EXPECT_EQ(pc_.now_ms(), before);
}

TEST_F(IntroTest, CurtainLeavesTheWholeScreenBlack) {
  gfx::setfillstyle(1, 3);
  gfx::bar(0, 0, 319, 199);
  pc_.key("a");
  EXPECT_EQ(pc_.run(velnox::intro_curtain), -1);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0), 320 * 200);
  EXPECT_EQ(gfx::getcolor(), 0);
}

TEST_F(IntroTest, CreditsAndTitleAreDrawnWithTheirSpacing) {
  EXPECT_EQ(pc_.run(velnox::intro_credits), 0);  // stops at its key wait
  gfx::settextstyle(4, 0, 2);
  const int h = gfx::textheight("H");
  EXPECT_GT(count_pixels(0, 40, 319, 40 + h, 3), 0);
  EXPECT_GT(count_pixels(0, 42 + h, 319, 42 + 2 * h, 3), 0);
  EXPECT_GT(count_pixels(0, 44 + 2 * h, 319, 44 + 3 * h, 3), 0);
  EXPECT_GT(count_pixels(0, 150, 319, 199, 3), 0);
  EXPECT_EQ(count_pixels(0, 0, 319, 39, 3), 0);

  gfx::cleardevice();
  EXPECT_EQ(pc_.run(velnox::intro_title), 0);
  gfx::settextstyle(1, 0, 5);
  const int h5 = gfx::textheight("H");
  // The double underline in colour 2, columns 10..300.
  EXPECT_EQ(count_pixels(10, 23 + h5, 300, 23 + h5, 2), 291);
  EXPECT_EQ(count_pixels(10, 26 + h5, 300, 26 + h5, 2), 291);
  EXPECT_EQ(count_pixels(0, 23 + h5, 9, 26 + h5, 2), 0);
  EXPECT_EQ(count_pixels(301, 23 + h5, 319, 26 + h5, 2), 0);
  // The notice of 39 characters from x = 5 ends by column 316.
  EXPECT_GT(count_pixels(300, 80, 316, 87, 3), 0);
  EXPECT_EQ(count_pixels(317, 0, 319, 199, 3), 0);
  // Its two following lines, 2 rows apart, and the prompt at 150.
  EXPECT_GT(count_pixels(5, 90, 319, 97, 3), 0);
  EXPECT_GT(count_pixels(5, 100, 319, 107, 3), 0);
  EXPECT_GT(count_pixels(0, 150, 319, 157, 3), 0);
  EXPECT_EQ(count_pixels(0, 108, 319, 149, 3), 0);
}

TEST_F(IntroTest, TitleKeyClearsTheScreenAndLeavesColour3AndTheSmallFont) {
  pc_.key("a");
  EXPECT_EQ(pc_.run(velnox::intro_title), -1);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0), 320 * 200);
  EXPECT_EQ(gfx::getcolor(), 3);
  gfx::textsettingstype s{};
  gfx::gettextsettings(&s);
  EXPECT_EQ(s.font, 0);
  EXPECT_EQ(s.charsize, 1);
}

// The whole show's sound: the beams of the ship painting and shot down, the
// beeps of the enemy painting,
// each 1 ms, between 300 and 799 Hz, each switched off again.
TEST_F(IntroTest, WholeShowSoundsExactlyItsBeeps) {
  velnox::GetKVO();
  pc_.key("a");
  pc_.key("a");
  pc_.key("a");
  const int64_t start = pc_.now_ms();
  EXPECT_EQ(pc_.run(velnox::intro), -1);
  constexpr int kBeeps = kNameBeeps + kShotDownBeeps + kAnosBeeps;
  EXPECT_EQ(pc_.sound_calls(), kBeeps);
  EXPECT_EQ(pc_.now_ms() - start, kBeeps);
  const auto& log = pc_.speaker();
  ASSERT_EQ(log.size(), 2u * kBeeps);
  for (std::size_t k = 0; k < log.size(); k += 2) {
    ASSERT_GE(log[k].hz, 300u);
    ASSERT_LE(log[k].hz, 799u);
    ASSERT_EQ(log[k + 1].hz, 0u);
    ASSERT_EQ(log[k + 1].ms - log[k].ms, 1);
  }
  EXPECT_EQ(pc_.keys_read(), 3);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0), 320 * 200);
}

}  // namespace
