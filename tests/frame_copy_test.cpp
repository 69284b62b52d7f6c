// The presented picture's copy of the shown screen: a copy finds exactly the
// rows that changed since the last take (none when a drawing left the
// screen as it was), the whole screen when the shown screen switches, and
// always holds the shown screen's pixels.
#include "hosts/shared/frame_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "hosts/shared/shown_screen.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace {

// A 16 x 8 picture in putimage's form.
std::vector<uint8_t> sprite() {
  // The header holds width and height less one as little-endian words, so 15 and 7 stand for 16 x
  // 8.
  std::vector<uint8_t> image = {15, 0, 7, 0};
  // The cast wraps past 255: k = 16 gives 259, stored as 3. None of the 32 bytes comes out as
  // zero, so an xor of this picture alters each of its eight rows.
  for (int k = 0; k < 32; ++k) image.push_back(static_cast<uint8_t>(0x93 + 7 * k));
  image.resize(gfx::imagesize(16, 8));
  return image;
}

void open_graphics() {
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  gfx::setfillstyle(1, 2);
  // Gives the screen some content before the first copy. The fill style set above stays in force,
  // so a later bar with the same corners repaints the same pixels and changes no row.
  gfx::bar(0, 30, 319, 60);
}

struct Case {
  const char* name;
  bool graphics;                             // the graphics screen is shown at the start
  std::vector<std::function<void()>> steps;  // each one followed by a copy
  int top, bottom;                           // the rows taken; top > bottom for none
  int width;                                 // the picture's width at the end
};

const Case kCases[] = {
    {"NothingDrawn", true, {[] {}}, 1, 0, 320},
    {"PixelInOneRow", true, {[] { gfx::putpixel(10, 77, 3); }}, 77, 77, 320},
    {"BarOverWhatIsThereAlready", true, {[] { gfx::bar(0, 30, 319, 60); }}, 1, 0, 320},
    {"SpriteXoredTwice",
     true,
     {[] {
       // Both xors fall within one step, so no copy sees the sprite and no row counts as changed.
       // With a copy between them, as in DrawnAndUndoneBetweenCopies, rows 96 to 103 are reported
       // although the screen ends as it began.
       gfx::putimage(200, 96, sprite(), gfx::kXorPut);
       gfx::putimage(200, 96, sprite(), gfx::kXorPut);
     }},
     1,
     0,
     320},
    {"TwoCopiesBeforeATake",
     true,
     {[] { gfx::putpixel(5, 20, 1); }, [] { gfx::putimage(40, 150, sprite(), gfx::kCopyPut); }},
     20,
     157,
     320},
    {"DrawnAndUndoneBetweenCopies",
     true,
     {[] { gfx::putimage(200, 96, sprite(), gfx::kXorPut); },
      [] { gfx::putimage(200, 96, sprite(), gfx::kXorPut); }},
     96,
     103,
     320},
    {"GraphicsClosed", true, {[] { gfx::closegraph(); }}, 0, pc::kTextHeight - 1, pc::kTextWidth},
    {"GraphicsOpened", false, {[] { open_graphics(); }}, 0, gfx::kHeight - 1, 320},
    {"TextPrinted", false, {[] { pc::printf("VELNOX"); }}, 0, pc::kTextCell - 1, pc::kTextWidth},
};

class FrameCopyRows : public ::testing::TestWithParam<Case> {};

TEST_P(FrameCopyRows, TakeTheChangedRowsAndHoldTheShownScreen) {
  // The graphics and services are global, so each case starts from a reset and ends with one.
  gfx::reset_graphics();
  pc::reset_services();
  if (GetParam().graphics) open_graphics();
  pc::FrameCopy copy;
  EXPECT_TRUE(copy.capture()) << "the first copy is a change";
  int top = -1, bottom = -1;
  // Takes the initial whole screen out of the way, so that the later take reports only what the
  // steps changed.
  ASSERT_TRUE(copy.take(top, bottom));
  EXPECT_EQ(top, 0);

  for (const auto& step : GetParam().steps) {
    step();
    // Rows add up over copies until a take: a pixel in row 20 and then a sprite over rows 150 to
    // 157 give one span, 20 to 157.
    copy.capture();
  }
  const bool any = GetParam().top <= GetParam().bottom;
  EXPECT_EQ(copy.pending(), any);
  // Clears the first take's result, which could otherwise pass for the second's.
  top = bottom = -1;
  EXPECT_EQ(copy.take(top, bottom), any);
  if (any) {
    EXPECT_EQ(top, GetParam().top);
    EXPECT_EQ(bottom, GetParam().bottom);
  }
  EXPECT_FALSE(copy.pending()) << "taken";
  EXPECT_FALSE(copy.take(top, bottom)) << "nothing new after a take";

  std::vector<uint8_t> text;
  const pc::ShownScreen shown = pc::shown_screen(text);
  // The sizes are asserted, not just expected, because the comparison below reads width times
  // height pixels from both pictures.
  ASSERT_EQ(copy.width(), GetParam().width);
  ASSERT_EQ(copy.width(), shown.width);
  ASSERT_EQ(copy.height(), shown.height);
  EXPECT_EQ(copy.graphics(), shown.graphics);
  const auto n = static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height);
  EXPECT_TRUE(std::equal(shown.pixels, shown.pixels + n, copy.pixels()))
      << "the copy is the shown screen";
  gfx::reset_graphics();
  pc::reset_services();
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameCopyRows, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           // The test framework needs unique names of letters and digits here, so
                           // a new case's name may hold no spaces.
                           return std::string(p.param.name);
                         });

}  // namespace

namespace {

TEST(FrameCopyRestart, TheNextCopyTakesTheWholeScreenAgain) {
  gfx::reset_graphics();
  pc::reset_services();
  open_graphics();
  pc::FrameCopy copy;
  copy.capture();
  int top = -1, bottom = -1;
  copy.take(top, bottom);
  // Nothing is drawn between the two copies, so the full span of rows below can only come from the
  // restart.
  copy.restart();
  EXPECT_FALSE(copy.pending()) << "nothing to take before the next copy";
  EXPECT_TRUE(copy.capture()) << "the screen is taken again, unchanged as it is";
  ASSERT_TRUE(copy.take(top, bottom));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, gfx::kHeight - 1);
  gfx::reset_graphics();
}

}  // namespace
