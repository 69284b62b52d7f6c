// Shot resolution: how far the player's beam reaches and what it is said to
// have hit.
#include "game/shot.h"

#include <gtest/gtest.h>

#include "game/frame.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "tests/game_support.h"
#include "tests/support/harness.h"

namespace {

using game_test::GameTest;
using velnox_test::count_pixels;
namespace v = velnox;

// The beam stops at an object only if that object is active, above the enemy and strictly higher
// than both others, active or not. So an active bonus at 30 is passed over when an inactive
// power-up stands at 14, and the answer is the enemy's 60; two at 20 cancel each other, while 20
// against 21 gives 20.
TEST(ShotGmx, EndRow) {
  struct Case {
    const char* what;
    int16_t bo;
    float yb;
    int16_t pu;
    float yp;
    int16_t vd;
    float yv;
    float yn;
    int expected;
  };
  const Case cases[] = {
      {"nothing active", 0, 0.0f, 0, 0.0f, 0, 0.0f, 60.0f, 60},
      {"active bonus highest", 1, 30.0f, 0, 40.0f, 0, 50.0f, 60.0f, 30},
      {"active power-up highest", 0, 40.0f, 1, 25.0f, 0, 50.0f, 60.0f, 25},
      {"active extra life highest", 0, 40.0f, 0, 50.0f, 1, 17.0f, 60.0f, 17},
      {"active object below the enemy", 1, 80.0f, 0, 90.0f, 0, 90.0f, 60.0f, 60},
      {"object level with the enemy", 1, 60.0f, 0, 90.0f, 0, 90.0f, 60.0f, 60},
      {"inactive object lowest y: fell off", 1, 30.0f, 0, 14.0f, 0, 100.0f, 60.0f, 60},
      {"inactive object never seen", 1, 30.0f, 0, 0.0f, 0, 100.0f, 60.0f, 60},
      {"highest but inactive", 0, 30.0f, 0, 40.0f, 0, 50.0f, 60.0f, 60},
      {"tie for the highest", 1, 20.0f, 0, 20.0f, 0, 100.0f, 60.0f, 60},
      {"tie broken", 1, 20.0f, 0, 21.0f, 0, 100.0f, 60.0f, 20},
  };
  // These are the game's globals, so every case sets all seven and nothing carries over from the
  // one before.
  for (const Case& c : cases) {
    v::bo = c.bo;
    v::yb = c.yb;
    v::pu = c.pu;
    v::yp = c.yp;
    v::vd = c.vd;
    v::yv = c.yv;
    v::yn = c.yn;
    EXPECT_EQ(v::Gmx(), c.expected) << c.what;
  }
}

// The ship at xa = 100, the enemy's top row at 20; the beam meets whatever
// pixel the case puts on its path.
using DispTest = GameTest;

// `expected` is the number Disp returns: 0 for nothing, 1 enemy, 2 power-up, 3 bonus, 4 extra
// life.
struct Layout {
  const char* what;
  float xu;
  int16_t xp, pu, xb, bo, xv, vd, sp;
  bool pixel_on_path;
  int expected;
};

// Something must be met, and then the first thing near enough in columns is named: enemy,
// power-up, bonus, extra life. Near means less than 9 columns off, so 108.9 counts against 100 and
// 109 does not. The left beam stretches this to less than 14 on the left only. Activity is not
// asked at each step: an inactive power-up in reach still answers 2 and hides an active bonus.
TEST_F(DispTest, NamesTheThingByColumnsInItsOrder) {
  // 100 columns from the ship, well outside either reach.
  const int16_t far = 200;
  const Layout cases[] = {
      {"enemy dead centre", 100.0f, far, 0, far, 0, far, 0, 0, true, 1},
      {"enemy 8.9 right", 108.9f, far, 0, far, 0, far, 0, 0, true, 1},
      {"enemy 9 right", 109.0f, far, 0, far, 0, far, 0, 0, true, 0},
      {"enemy 8.9 left", 91.1f, far, 0, far, 0, far, 0, 0, true, 1},
      {"enemy 9 left", 91.0f, far, 0, far, 0, far, 0, 0, true, 0},
      {"nothing met", 100.0f, far, 0, far, 0, far, 0, 0, false, 0},
      {"power-up 8 right", 200.0f, 108, 1, far, 0, far, 0, 0, true, 2},
      {"power-up 9 right", 200.0f, 109, 1, far, 0, far, 0, 0, true, 0},
      {"power-up 8 left", 200.0f, 92, 1, far, 0, far, 0, 0, true, 2},
      {"bonus", 200.0f, far, 0, 100, 1, far, 0, 0, true, 3},
      {"extra life", 200.0f, far, 0, far, 0, 95, 1, 0, true, 4},
      {"enemy 8 off beats power-up dead centre", 108.0f, 100, 1, far, 0, far, 0, 0, true, 1},
      {"enemy and bonus both close", 104.0f, far, 0, 100, 1, far, 0, 0, true, 1},
      {"bonus beats extra life", 200.0f, far, 0, 106, 1, 100, 1, 0, true, 3},
      {"inactive power-up shields active bonus", 200.0f, 101, 0, 100, 1, far, 0, 0, true, 2},
      {"left beam: bonus 13 left", 200.0f, far, 0, 87, 1, far, 0, 1, true, 3},
      {"left beam: bonus 14 left", 200.0f, far, 0, 86, 1, far, 0, 1, true, 0},
      {"right beam only: bonus 12 right", 200.0f, far, 0, 112, 1, far, 0, 1, true, 0},
      {"left beam: enemy 13.9 left", 86.1f, far, 0, far, 0, far, 0, 1, true, 1},
      {"no left beam without power-up", 200.0f, far, 0, 87, 1, far, 0, 0, true, 0},
  };
  for (const Layout& c : cases) {
    start();
    v::xa = 100;
    v::yn = 20.0f;
    v::xu = c.xu;
    v::xp = c.xp;
    v::pu = c.pu;
    v::xb = c.xb;
    v::bo = c.bo;
    v::xv = c.xv;
    v::vd = c.vd;
    v::sp = c.sp;
    // Row 100 is below the enemy's row 20, so none of the three shortens the beam and the pixel at
    // row 50 lies within it.
    v::yp = v::yb = v::yv = 100.0f;
    if (c.pixel_on_path) gfx::putpixel(108, 50, 1);
    EXPECT_EQ(v::Disp(), c.expected) << c.what;
    // The shot wipes the pixel it met, and it makes a sound whether it hit or not.
    EXPECT_EQ(gfx::getpixel(108, 50), 0) << c.what;
    EXPECT_GT(pc().sound_calls(), 0) << c.what;
  }
}

TEST_F(DispTest, BeamEndsAtGmx) {
  v::xa = 100;
  v::xu = 100.0f;
  v::yn = 60.0f;
  v::yp = v::yb = v::yv = 100.0f;
  gfx::putpixel(107, 59, 3);  // just above the enemy's top row: out of reach
  // The enemy is straight above, yet the answer is 0: matching columns are no hit unless the beam
  // meets a pixel.
  EXPECT_EQ(v::Disp(), 0);
  EXPECT_EQ(gfx::getpixel(107, 59), 3);
  // The end row itself still belongs to the beam. The pixel at row 59 is left in place, so row 60
  // alone makes the difference.
  gfx::putpixel(107, 60, 3);
  EXPECT_EQ(v::Disp(), 1);
}

// Where the ship has a pixel on its top row in the beam's columns, every shot
// meets something; the wipe blacks those pixels out and the shot does not
// redraw the ship.
TEST_F(DispTest, ShipsOwnTopRowCounts) {
  // A solid ship fills 16 x 16 = 256 pixels, which makes the losses easy to count: the first shot
  // takes two from the top row and leaves 254.
  game_test::solid_sprite(v::kShip, 3);
  v::xa = 100;
  v::xu = 105.0f;
  v::yn = 20.0f;
  v::xor_image(v::xa, 144, v::kShip);

  EXPECT_EQ(v::Disp(), 1);
  EXPECT_EQ(gfx::getpixel(107, 144), 0);
  EXPECT_EQ(gfx::getpixel(108, 144), 0);
  EXPECT_EQ(count_pixels(100, 144, 115, 159, 3), 254);

  // Columns 107 and 108 of the top row are black by now, so this hit rests on the ship's pixels
  // under the side beams.
  v::sp = 1;
  EXPECT_EQ(v::Disp(), 1);
  // The side beams' wipe takes columns 3 and 12 from row 152 up.
  EXPECT_EQ(count_pixels(103, 144, 103, 152, 0), 9);
  // Rows 144 to 152 are 9, so the two columns lose 18 pixels together, while the 7 rows from 153
  // to 159 keep theirs.
  EXPECT_EQ(count_pixels(112, 144, 112, 152, 0), 9);
  EXPECT_EQ(count_pixels(103, 153, 103, 159, 3), 7);
  EXPECT_EQ(count_pixels(100, 144, 115, 159, 3), 254 - 18);
}

}  // namespace
