// The game screen drawn by Phase.
#include <gtest/gtest.h>

#include "platform/gfx/gfx.h"
#include "screens/playfield.h"
#include "tests/support/harness.h"

namespace {

using velnox_test::count_pixels;

class PhaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velnox_test::open_graphics();
    velnox::Phase();
  }
  velnox_test::Headless pc_;
};

TEST_F(PhaseTest, FrameAndPlayfieldCorners) {
  EXPECT_EQ(gfx::getpixel(9, 9), 2);
  EXPECT_EQ(gfx::getpixel(10, 10), 0);
  EXPECT_EQ(gfx::getpixel(240, 160), 0);
  EXPECT_EQ(gfx::getpixel(241, 160), 2);
  EXPECT_EQ(gfx::getpixel(240, 161), 2);
  EXPECT_EQ(gfx::getpixel(0, 0), 2);
  EXPECT_EQ(gfx::getpixel(0, 199), 2);
  // The playfield is all black: 231 x 151 pixels.
  EXPECT_EQ(count_pixels(10, 10, 240, 160, 0), 231 * 151);
  // The left and top margins carry nothing but the frame.
  EXPECT_EQ(count_pixels(0, 0, 9, 199, 2), 10 * 200);
  EXPECT_EQ(count_pixels(0, 0, 240, 9, 2), 241 * 10);
  // Only the two colours are used: black texts on the light red frame.
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0) + count_pixels(0, 0, 319, 199, 2), 320 * 200);
}

TEST_F(PhaseTest, LabelsFillTheirTextBoxes) {
  // "SCORE :" in columns 20..75, rows 180..187; "RECORD:" in 20..75, 191..198.
  EXPECT_GT(count_pixels(20, 180, 75, 187, 0), 0);
  EXPECT_GT(count_pixels(20, 191, 75, 198, 0), 0);
  EXPECT_EQ(count_pixels(10, 161, 19, 199, 0), 0);
  EXPECT_EQ(count_pixels(76, 161, 240, 199, 0), 0);
  EXPECT_EQ(count_pixels(20, 188, 75, 190, 0), 0);
  EXPECT_EQ(count_pixels(20, 199, 75, 199, 0), 0);
  EXPECT_EQ(count_pixels(20, 161, 75, 179, 0), 0);
}

TEST_F(PhaseTest, EmblemsStandInTheRightStripFromTheTop) {
  // Both vertical texts hang from the top edge down the strip beside the
  // playfield, the first nearer to it.
  EXPECT_GT(count_pixels(241, 0, 285, 40, 0), 0);
  EXPECT_GT(count_pixels(286, 0, 319, 40, 0), 0);
  EXPECT_EQ(count_pixels(241, 0, 260, 199, 0), 0);
}

TEST_F(PhaseTest, LeavesTheStyleTheScorePanelDrawsIn) {
  gfx::textsettingstype s{};
  gfx::gettextsettings(&s);
  EXPECT_EQ(s.font, 0);
  EXPECT_EQ(s.direction, 0);
  EXPECT_EQ(s.charsize, 1);
  EXPECT_EQ(s.horiz, gfx::kLeftText);
  EXPECT_EQ(s.vert, gfx::kTopText);
  EXPECT_EQ(gfx::getcolor(), 0);
  // Fill solid colour 0 is still selected.
  gfx::bar(300, 190, 300, 190);
  EXPECT_EQ(gfx::getpixel(300, 190), 0);
}

}  // namespace
