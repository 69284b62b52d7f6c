// The explosion: where its sparks fall, what it leaves, what it draws.
#include "game/explosion.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game/frame.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "tests/game_support.h"
#include "tests/support/harness.h"

namespace {

using game_test::drew;
using game_test::GameTest;
using game_test::rand_sequence;
using velnox_test::count_pixels;

using Offset = std::pair<int, int>;

// Gives the spark's offset from the centre, so one table of expected values serves for any centre.
Offset spark(int16_t x, int16_t y, int a, int r) {
  int px = 0, py = 0;
  velnox::spark_point(x, y, a, r, px, py);
  return {px - x, py - y};
}

// The 15 rays stand 24 degrees apart. Offsets round down, not toward zero: ray 1 has 8 cos 24 =
// 7.3 and gives 7, while ray 6 has 8 cos 144 = -6.5 and gives -7.
TEST(ExplosionSparks, OuterRing) {
  const Offset ring[15] = {{8, 0},   {7, 3},   {5, 5},  {2, 7},   {-1, 7},
                           {-4, 6},  {-7, 4},  {-8, 1}, {-8, -2}, {-7, -5},
                           {-4, -7}, {-1, -8}, {2, -8}, {5, -6},  {7, -4}};
  for (int a = 0; a < 15; ++a) {
    EXPECT_EQ(spark(160, 48, a, 8), ring[a]) << "ray " << a;
    EXPECT_EQ(spark(30, 150, a, 8), ring[a]) << "ray " << a << " elsewhere";
  }
}

// The cosine of 120 degrees is -0.5, so even radii land exactly on a column; a tiny rounding error
// below it would shift the spark one column left.
TEST(ExplosionSparks, RayAt120DegreesStaysOnWholeColumns) {
  const Offset ray[] = {{-1, 1}, {-2, 3}, {-3, 5}, {-4, 6}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(spark(160, 48, 5, 2 * (k + 1)), ray[k]) << "radius " << 2 * (k + 1);
  }
}

TEST(ExplosionSparks, InnerRingFallsOnFivePixels) {
  std::set<Offset> pixels;
  // At radius 1 rounding down leaves each offset at -1 or 0, except on ray 0, which reaches (1, 0)
  // exactly.
  for (int a = 0; a < 15; ++a) pixels.insert(spark(160, 48, a, 1));
  EXPECT_EQ(pixels, (std::set<Offset>{{1, 0}, {0, 0}, {-1, 0}, {-1, -1}, {0, -1}}));
  for (int a = 0; a < 15; ++a) EXPECT_EQ(spark(160, 48, a, 0), Offset(0, 0));
}

using ExplosionTest = GameTest;

TEST_F(ExplosionTest, LeavesABlackSquareAndTheFillAtColourTwo) {
  gfx::setfillstyle(1, 1);
  gfx::bar(0, 0, 319, 199);
  // Fill and drawing colour both start at 3, so the checks below can tell the one that changes
  // from the one that is kept.
  gfx::setfillstyle(1, 3);
  gfx::setcolor(3);
  const std::vector<int> ref = rand_sequence(5, 1000);

  velnox::Explosion(160, 48);

  EXPECT_EQ(count_pixels(152, 40, 168, 56, 0), 17 * 17);
  // The other 63711 pixels keep colour 1, so no spark marks anything beyond 8 pixels from the
  // centre.
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 1), 320 * 200 - 17 * 17);
  // One draw per spark of the burst (9 x 15) and per flashing fill (9 x 16).
  EXPECT_TRUE(drew(ref, 135 + 144));
  EXPECT_EQ(gfx::getcolor(), 3);
  EXPECT_EQ(pc().sound_calls(), 0);
  // A one-pixel bar reveals the current fill colour; it comes after the counts, which it would
  // upset.
  gfx::bar(5, 5, 5, 5);
  EXPECT_EQ(gfx::getpixel(5, 5), 2);
}

TEST_F(ExplosionTest, CoveredSpriteIsGone) {
  game_test::solid_sprite(velnox::kEnemy, 3);
  velnox::xor_image(152, 40, velnox::kEnemy);
  ASSERT_EQ(count_pixels(152, 40, 167, 55, 3), 256);

  velnox::Explosion(160, 48);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0), 320 * 200);

  // Drawing it again with XOR brings it back instead of erasing it.
  velnox::xor_image(152, 40, velnox::kEnemy);
  EXPECT_EQ(count_pixels(152, 40, 167, 55, 3), 256);
}

}  // namespace
