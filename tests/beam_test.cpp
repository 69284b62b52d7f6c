// The cannon beam: what it tests, paints, sounds and wipes.
#include "game/beam.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "tests/game_support.h"
#include "tests/support/harness.h"

namespace {

using game_test::drew;
using game_test::GameTest;
using game_test::rand_sequence;
using velnox::Fire;
using velnox_test::count_pixels;

std::vector<unsigned> beep_pitches(const velnox_test::Headless& pc) {
  std::vector<unsigned> out;
  for (const auto& change : pc.speaker()) {
    if (change.hz != 0) out.push_back(change.hz);
  }
  return out;
}

using BeamTest = GameTest;

TEST(BeamOs, ComparesInTheBeamsDirection) {
  struct Case {
    int16_t dy, v, lim;
    int expected;
  };
  const Case cases[] = {
      {-1, 5, 5, 1}, {-1, 6, 5, 1}, {-1, 4, 5, 0},  // upwards: not yet above lim
      {1, 5, 5, 1},  {1, 4, 5, 1},  {1, 6, 5, 0},   // downwards: not yet below lim
      {0, 5, 5, 1},  {0, 6, 5, 0},                  // 0 counts as downwards
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velnox::Os(c.dy, c.v, c.lim), c.expected)
        << "Os(" << c.dy << ", " << c.v << ", " << c.lim << ")";
  }
}

TEST_F(BeamTest, UpwardBeamOnAnEmptyScreen) {
  const std::vector<int> ref = rand_sequence(7, 1000);
  const int64_t t0 = pc().now_ms();

  EXPECT_EQ(Fire(100, 144, 10, -1, 1), 0);

  // Rows 152..145 only sound (16 beeps); rows 144..10 paint two pixels with a
  // beep after each (270 + 270).
  EXPECT_EQ(pc().sound_calls(), 286);
  EXPECT_TRUE(drew(ref, 16 + 270 * 2));
  EXPECT_EQ(pc().now_ms() - t0, 286);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0), 320 * 200);

  // Each beep's pitch is the draw after the pixel colour of its pass.
  const std::vector<unsigned> pitches = beep_pitches(pc());
  ASSERT_EQ(pitches.size(), 286u);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(pitches[k], static_cast<unsigned>(300 + ref[k] % 500)) << "beep " << k;
  }
  for (int k = 0; k < 270; ++k) {
    EXPECT_EQ(pitches[16 + k], static_cast<unsigned>(300 + ref[16 + 2 * k + 1] % 500))
        << "beep " << 16 + k;
  }
  EXPECT_EQ(pc().speaker().back().hz, 0u);
}

TEST_F(BeamTest, TestsOnlyTheRowsItPaints) {
  struct Case {
    const char* what;
    int16_t x, y0, y1, dy;
    int px, py;
    int hit;
    int after;  // the pixel's colour after the beam
    int beeps;
  };
  const Case cases[] = {
      {"up, pixel on the path", 100, 144, 10, -1, 101, 60, 1, 0, 286},
      {"up, pixel on the origin row", 100, 144, 10, -1, 100, 144, 1, 0, 286},
      {"up, pixel on the end row", 100, 144, 10, -1, 100, 10, 1, 0, 286},
      {"up, pixel beyond the end", 100, 144, 10, -1, 100, 9, 0, 3, 286},
      {"up, pixel behind the origin", 100, 144, 10, -1, 100, 145, 0, 3, 286},
      {"up, pixel at the start row", 100, 144, 10, -1, 101, 152, 0, 3, 286},
      {"up, pixel beside the beam", 100, 144, 10, -1, 102, 60, 0, 3, 286},
      {"down, pixel on the first row", 100, 20, 60, 1, 100, 28, 1, 0, 66},
      {"down, pixel on the end row", 100, 20, 60, 1, 101, 60, 1, 0, 66},
      {"down, pixel in the skipped rows", 100, 20, 60, 1, 100, 27, 0, 0, 66},
      {"down, pixel on the origin row", 100, 20, 60, 1, 101, 20, 0, 0, 66},
      {"down, pixel beyond the end", 100, 20, 60, 1, 101, 61, 0, 3, 66},
      {"up, end behind the start", 100, 50, 60, -1, 100, 55, 0, 0, 0},
      {"down, end behind the start", 100, 50, 55, 1, 101, 52, 0, 0, 0},
  };
  for (const Case& c : cases) {
    start();
    gfx::putpixel(c.px, c.py, 3);
    EXPECT_EQ(Fire(c.x, c.y0, c.y1, c.dy, 1), c.hit) << c.what;
    EXPECT_EQ(gfx::getpixel(c.px, c.py), c.after) << c.what;
    EXPECT_EQ(pc().sound_calls(), c.beeps) << c.what;
  }
}

TEST_F(BeamTest, WipesItsWholeStretchAndKeepsTheColour) {
  gfx::setfillstyle(1, 1);
  gfx::bar(95, 0, 110, 199);
  gfx::setcolor(2);
  const int64_t t0 = pc().now_ms();

  EXPECT_EQ(Fire(100, 144, 30, -1, 0), 1);

  EXPECT_EQ(count_pixels(100, 30, 101, 144, 0), 2 * 115);
  EXPECT_EQ(count_pixels(100, 145, 101, 199, 1), 2 * 55);  // behind the origin
  EXPECT_EQ(count_pixels(100, 0, 101, 29, 1), 2 * 30);     // beyond the end
  EXPECT_EQ(count_pixels(95, 0, 99, 199, 1), 5 * 200);
  EXPECT_EQ(count_pixels(102, 0, 110, 199, 1), 9 * 200);
  EXPECT_EQ(gfx::getcolor(), 2);
  // Silent beams take no time and make no sound.
  EXPECT_EQ(pc().now_ms(), t0);
  EXPECT_EQ(pc().sound_calls(), 0);
}

TEST_F(BeamTest, SideBeamsDrawInTheirOrderAndWipeFromTheStartRow) {
  velnox::sp = 1;
  velnox::xa = 93;  // side beams at 96 and 105, main beam at 100 and 101
  gfx::setfillstyle(1, 1);
  gfx::bar(96, 100, 96, 159);
  gfx::bar(105, 100, 105, 159);
  const std::vector<int> ref = rand_sequence(11, 2000);

  EXPECT_EQ(Fire(100, 144, 100, -1, 1), 1);

  // Rows 152..145: left, right, pitch; rows 144..100: left, right, main, pitch.
  std::vector<unsigned> expected;
  int k = 0;
  for (int row = 152; row >= 100; --row) {
    for (int pass = 0; pass < 2; ++pass) {
      k += row <= 144 ? 3 : 2;
      expected.push_back(static_cast<unsigned>(300 + ref[k] % 500));
      ++k;
    }
  }
  EXPECT_EQ(beep_pitches(pc()), expected);
  EXPECT_TRUE(drew(ref, k));

  EXPECT_EQ(count_pixels(96, 100, 96, 152, 0), 53);
  EXPECT_EQ(count_pixels(105, 100, 105, 152, 0), 53);
  EXPECT_EQ(count_pixels(96, 153, 96, 159, 1), 7);
  EXPECT_EQ(count_pixels(105, 153, 105, 159, 1), 7);
  EXPECT_EQ(count_pixels(100, 100, 101, 159, 0), 120);
}

// One row of side beams and nothing else: the second pass tests what the
// first painted, so the beam reports a hit unless both first colours were 0.
TEST_F(BeamTest, SideBeamsMeetTheirOwnPaint) {
  int misses = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    start();
    velnox::sp = 1;
    velnox::xa = 50;
    const std::vector<int> ref = rand_sequence(seed, 8);
    const int expected = (ref[0] % 4 != 0 || ref[1] % 4 != 0) ? 1 : 0;
    EXPECT_EQ(Fire(57, 144, 152, -1, 0), expected) << "seed " << seed;
    if (expected == 0) {
      ++misses;
      // The right side beam's pixel alone is seen too.
      start();
      velnox::sp = 1;
      velnox::xa = 50;
      gfx::putpixel(62, 152, 2);
      pc::srand(seed);
      EXPECT_EQ(Fire(57, 144, 152, -1, 0), 1) << "seed " << seed;
    }
  }
  EXPECT_GT(misses, 0);
  EXPECT_LT(misses, 40);
}

// A one-row downward beam whose second main column lies on a side beam: the
// main beam then tests what that side beam painted in the same pass, so the
// result shows the order of the draws within a pass (left, right, main).
TEST_F(BeamTest, MainBeamMeetsASideBeamsPaint) {
  struct Case {
    int16_t x;  // main beam's left column, relative to xa
    int side;   // which of pass 1's side colours the main beam meets: 0 left, 1 right
  };
  for (const Case& c : {Case{2, 0}, Case{11, 1}}) {
    for (unsigned seed = 1; seed <= 100; ++seed) {
      start();
      velnox::sp = 1;
      velnox::xa = 50;
      const std::vector<int> ref = rand_sequence(seed, 8);
      // Pass 0 paints left ref[0], right ref[1], main ref[2]; pass 1 tests
      // them, paints left ref[3], right ref[4], then tests its main pixel.
      const int expected = (ref[0] % 4 != 0 || ref[1] % 4 != 0 || ref[3 + c.side] % 4 != 0) ? 1 : 0;
      EXPECT_EQ(Fire(static_cast<int16_t>(50 + c.x), 100, 108, 1, 0), expected)
          << "x = xa + " << c.x << ", seed " << seed;
      EXPECT_TRUE(drew(ref, 6));
    }
  }
}

}  // namespace
