// The instructions screen.
#include <gtest/gtest.h>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/instructions.h"
#include "tests/support/harness.h"

namespace {

using velnox_test::count_pixels;
using velnox_test::Headless;

// Ink of colour 1 in columns [left, right] of the rows [top, bottom].
bool ink(int left, int top, int right, int bottom) {
  return count_pixels(left, top, right, bottom, 1) > 0;
}

// The leftmost and rightmost columns with ink in the rows [top, bottom].
std::pair<int, int> span_of(int top, int bottom) {
  int first = -1, last = -1;
  for (int x = 0; x < gfx::kWidth; ++x) {
    if (count_pixels(x, top, x, bottom, 1) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

class InstrucTest : public ::testing::Test {
 protected:
  // Runs the screen up to its key wait (the script has no key) and leaves
  // what it drew.
  void draw_screen() {
    velnox_test::open_graphics();
    EXPECT_EQ(pc_.run(velnox::Instruc), 0);
    EXPECT_TRUE(gfx::graphics_open());
  }
  Headless pc_;
};

TEST_F(InstrucTest, TextsStandWhereTheirJustificationPutsThem) {
  draw_screen();
  // Only colour 1 is used.
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 0) + count_pixels(0, 0, 319, 199, 1), 320 * 200);
  // Title "Instrucoes" centred on 160, bottom edge on row 10: columns
  // 120..199, rows 3..10.
  const auto title = span_of(0, 10);
  EXPECT_GE(title.first, 120);
  EXPECT_LE(title.second, 199);
  EXPECT_FALSE(ink(0, 11, 319, 12));
  // Body lines from x = 2, one every 8 rows, the last with its bottom on 148.
  const auto first = span_of(13, 20);  // "Seu objetivo..." in its first cell
  EXPECT_GE(first.first, 2);
  EXPECT_LE(first.first, 9);
  EXPECT_FALSE(ink(0, 0, 1, 162));
  // "B O A   S O R T E   ! ! !", left-justified at 42: columns 42..241.
  const auto luck = span_of(149, 156);
  EXPECT_GE(luck.first, 42);
  EXPECT_LE(luck.second, 241);
  EXPECT_GT(luck.second, 232);  // the last '!' is in the last character cell
  // The prompt of 40 characters centred on 160 spans columns 0..319, rows 163..170.
  const auto prompt = span_of(163, 170);
  EXPECT_LE(prompt.first, 7);
  EXPECT_GE(prompt.second, 312);
  EXPECT_FALSE(ink(0, 171, 319, 199));
  EXPECT_FALSE(ink(0, 157, 319, 162));
}

TEST_F(InstrucTest, LongestBodyLineEndsAtColumn313) {
  draw_screen();
  // Row 132's line has 39 characters: from 2 to 313.
  const auto longest = span_of(125, 132);
  EXPECT_LE(longest.second, 313);
  EXPECT_GT(longest.second, 305);
}

struct Justification {
  int horiz, vert;
};

TEST(Instruc, PutsBackTheJustificationItFound) {
  for (const Justification j :
       {Justification{gfx::kLeftText, gfx::kTopText}, Justification{gfx::kCenterText, 1},
        Justification{gfx::kRightText, gfx::kBottomText}}) {
    Headless pc("key a\n");
    velnox_test::open_graphics();
    gfx::settextstyle(3, 1, 2);
    gfx::settextjustify(j.horiz, j.vert);
    gfx::setcolor(3);
    EXPECT_EQ(pc.run(velnox::Instruc), -1);
    gfx::textsettingstype s{};
    gfx::gettextsettings(&s);
    EXPECT_EQ(s.horiz, j.horiz);
    EXPECT_EQ(s.vert, j.vert);
    // Font, direction, size and colour are not put back.
    EXPECT_EQ(s.font, 0);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.charsize, 1);
    EXPECT_EQ(gfx::getcolor(), 1);
    // The record holds what was found on entry.
    EXPECT_EQ(velnox::str.font, 3);
    EXPECT_EQ(velnox::str.direction, 1);
    EXPECT_EQ(velnox::str.charsize, 2);
    // The screen is drawn as always, whatever the justification on entry.
    EXPECT_GT(count_pixels(0, 163, 7, 170, 1), 0);
  }
}

}  // namespace
