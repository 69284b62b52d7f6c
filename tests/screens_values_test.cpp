// The characters-and-values screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/values.h"
#include "tests/support/harness.h"

namespace {

using velnox_test::count_pixels;
using velnox_test::Headless;

// Every pixel of the rectangle (x, y, 16 x 16) equals image k.
bool shows_image(int x, int y, int k) {
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const uint8_t byte = velnox::draw[k * 70 + 4 + r * 4 + c / 4];
      if (gfx::getpixel(x + c, y + r) != ((byte >> (6 - 2 * (c % 4))) & 3)) return false;
    }
  }
  return true;
}

class ValsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velnox_test::open_graphics();
    velnox_test::load_built_sprites();
  }
  Headless pc_;
};

TEST_F(ValsTest, PicturesAreCopiedOverWhatWasThereAndTextsStandBesideThem) {
  // Copy mode: the picture's black pixels replace the screen's too.
  gfx::setfillstyle(1, 2);
  gfx::bar(10, 40, 25, 135);
  gfx::setcolor(3);
  EXPECT_EQ(pc_.run(velnox::vals), 0);  // ends at the key wait: no key
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(shows_image(10, 40 + 20 * k, k)) << "image " << k;
  // The texts, in the colour in force, from x = 40.
  EXPECT_GT(count_pixels(40, 40, 319, 47, 3), 0);    // "Sua Nave"
  EXPECT_GT(count_pixels(40, 60, 319, 67, 3), 0);    // "O Inimigo: ..."
  EXPECT_GT(count_pixels(40, 85, 319, 92, 3), 0);    // "Power Up: ..."
  EXPECT_GT(count_pixels(40, 105, 319, 112, 3), 0);  // "Vida Extra: ..."
  EXPECT_GT(count_pixels(40, 125, 319, 132, 3), 0);  // "Bonus: ..."
  EXPECT_EQ(count_pixels(26, 40, 39, 199, 3), 0);
  EXPECT_EQ(count_pixels(40, 48, 319, 59, 3), 0);
  EXPECT_EQ(count_pixels(40, 68, 319, 84, 3), 0);
}

TEST_F(ValsTest, TitleLandsAt67AndPowerUpLineEndsAtTheRightEdge) {
  gfx::setcolor(3);
  EXPECT_EQ(pc_.run(velnox::vals), 0);
  // "Personagens e valores :" from 67 (its 'P' starts in the first column).
  EXPECT_GT(count_pixels(67, 10, 67, 17, 3), 0);
  EXPECT_EQ(count_pixels(0, 10, 66, 17, 3), 0);
  EXPECT_EQ(count_pixels(251, 10, 319, 17, 3), 0);
  // "Power Up: 50 pontos + poder de fogo": 35 characters, 280 pixels from 40,
  // its last 'o' inside the last cell 312..319.
  EXPECT_GT(count_pixels(312, 85, 319, 92, 3), 0);
}

TEST_F(ValsTest, KeyClearsTheScreenAndLeavesColourAndPromptStyle) {
  pc_.key("a");
  gfx::setcolor(3);
  EXPECT_EQ(pc_.run(velnox::vals), -1);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0), 320 * 200);
  EXPECT_EQ(gfx::getcolor(), 3);
  gfx::textsettingstype s{};
  gfx::gettextsettings(&s);
  EXPECT_EQ(s.font, 3);
  EXPECT_EQ(s.charsize, 1);
  EXPECT_EQ(s.direction, 0);
}

TEST(Vals, MissingPicturesDrawBlackDots) {
  Headless pc;
  velnox_test::open_graphics();
  gfx::setfillstyle(1, 2);
  gfx::bar(0, 0, 319, 199);
  gfx::setcolor(3);
  EXPECT_EQ(pc.run(velnox::vals), 0);
  // A zero record is a 1 x 1 image of colour 0: one black pixel each.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(gfx::getpixel(10, 40 + 20 * k), 0) << k;
    EXPECT_EQ(gfx::getpixel(11, 40 + 20 * k), 2) << k;
    EXPECT_EQ(gfx::getpixel(10, 41 + 20 * k), 2) << k;
  }
}

}  // namespace
