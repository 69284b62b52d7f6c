// The graphics layer's pixel operations, images, settings, 8 x 8 text and
// PNG output.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hosts/shared/png.h"
#include "platform/gfx/gfx.h"
#include "tests/support/files.h"

namespace {

using Pixel = std::pair<int, int>;

// Draws through the graphics layer and compares what getpixel and the raw screen give back with
// independently computed results. The fixture resets and opens the layer before a test and resets
// it afterwards, because screen, colours and text settings are shared by all calls. Small drawings
// are compared as sets of positions, whole screens as byte copies, lines against exact arithmetic,
// and text against the glyph table. Images are built by hand in the layer's format, and PNG files
// are read back with libpng.
class GraphicsLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::reset_graphics();
    int16_t driver = 1, mode = 0;
    gfx::initgraph(&driver, &mode, "");
  }
  void TearDown() override { gfx::reset_graphics(); }
};

// One byte a pixel, row after row, so comparing two copies compares the colour of every pixel on
// the screen.
std::vector<uint8_t> snapshot() {
  return std::vector<uint8_t>(gfx::screen(), gfx::screen() + gfx::kWidth * gfx::kHeight);
}

// A set ignores drawing order and repeated writes, so two drawings are equal when they cover the
// same positions. Colour 0 works too and gives the black pixels.
std::set<Pixel> pixels_of(int c) {
  std::set<Pixel> out;
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x)
      if (gfx::getpixel(x, y) == c) out.insert({x, y});
  return out;
}

void restore(const std::vector<uint8_t>& pixels) {
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x)
      gfx::putpixel(x, y, pixels[static_cast<std::size_t>(y * gfx::kWidth + x)]);
}

int count_of(int c) { return static_cast<int>(pixels_of(c).size()); }

// A pseudo-random screen, so that copy, XOR and OR show their differences.
void scribble() {
  // The seed is fixed, so every call paints the same screen and a failure can be repeated. The
  // unsigned arithmetic wraps by definition.
  unsigned v = 12345;
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x) {
      v = v * 1103515245u + 12345u;
      // The low bits of such a generator repeat after a few steps, so the higher ones are used;
      // putpixel keeps the lowest two of them.
      gfx::putpixel(x, y, static_cast<int>(v >> 16));
    }
}

// An image in the layer's format: header words w-1, h-1, rows of 2 bits a
// pixel with the leftmost pixel in the high bits, two spare bytes.
std::vector<uint8_t> make_image(int w, int h, int (*color)(int x, int y)) {
  // Starts all zero, because the pixels are combined into their bytes with OR.
  std::vector<uint8_t> img(gfx::imagesize(w, h), 0);
  img[0] = static_cast<uint8_t>((w - 1) & 0xFF);
  img[1] = static_cast<uint8_t>((w - 1) >> 8);
  img[2] = static_cast<uint8_t>((h - 1) & 0xFF);
  img[3] = static_cast<uint8_t>((h - 1) >> 8);
  // Rows take an even number of bytes: 16 pixels need 4, 9 pixels also 4, and 4 pixels still 2
  // although one byte would hold them.
  const std::size_t row = static_cast<std::size_t>((w + 7) / 8 * 2);
  // Pixel x goes to byte x / 4 of its row, shifted by 6 - 2 * (x % 4): x = 5 lands in byte 1,
  // shifted by 4.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img[4 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x / 4)] |=
          static_cast<uint8_t>((color(x, y) & 3) << (6 - 2 * (x % 4)));
  return img;
}

// Row 0 begins 1, 0, 3, 2. Any four neighbours in a row or column hold all four colours, so an
// image shifted by a pixel or with swapped bits does not match.
int pattern(int x, int y) { return (x * 3 + y * 5 + 1) % 4; }

TEST_F(GraphicsLayer, InitgraphOpensWithItsDefaults) {
  scribble();
  // Colour, fill and text settings are moved off their defaults before closing, so the checks
  // below pass only if initgraph sets them again.
  gfx::setcolor(1);
  gfx::setfillstyle(1, 2);
  gfx::settextstyle(0, 1, 4);
  gfx::settextjustify(gfx::kCenterText, gfx::kBottomText);
  gfx::closegraph();
  EXPECT_FALSE(gfx::graphics_open());

  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  EXPECT_TRUE(gfx::graphics_open());
  EXPECT_EQ(driver, 1);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(count_of(0), gfx::kWidth * gfx::kHeight);
  EXPECT_EQ(gfx::getcolor(), 3);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, 0);
  EXPECT_EQ(t.direction, 0);
  EXPECT_EQ(t.charsize, 1);
  EXPECT_EQ(t.horiz, gfx::kLeftText);
  EXPECT_EQ(t.vert, gfx::kTopText);
  gfx::bar(0, 0, 0, 0);
  EXPECT_EQ(gfx::getpixel(0, 0), 3) << "solid fill in colour 3";
  // Clipping is on: drawing off the screen changes nothing on it.
  gfx::line(-10, -5, -1, -1);
  // The one pixel is the bar's from just above; the line has added none.
  EXPECT_EQ(count_of(3), 1);
}

TEST_F(GraphicsLayer, InitgraphAskedToDetectAnswersTheOneMode) {
  // Driver 0 asks for detection. The mode starts at a value that must be overwritten.
  int16_t driver = 0, mode = 7;
  gfx::initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, 1);
  EXPECT_EQ(mode, 0);
}

TEST_F(GraphicsLayer, ClosegraphIsHarmlessWhenNeverOpened) {
  // Undoes the fixture's initgraph, so closegraph meets a layer that is not open.
  gfx::reset_graphics();
  EXPECT_FALSE(gfx::graphics_open());
  gfx::closegraph();
  EXPECT_FALSE(gfx::graphics_open());
}

TEST_F(GraphicsLayer, GetmaxxIs319) { EXPECT_EQ(gfx::getmaxx(), 319); }

TEST_F(GraphicsLayer, CleardeviceBlanksTheScreen) {
  scribble();
  gfx::cleardevice();
  EXPECT_EQ(count_of(0), gfx::kWidth * gfx::kHeight);
}

TEST_F(GraphicsLayer, PixelsRoundTripAndTakeTheColourModuloFour) {
  const Pixel corners[] = {{0, 0}, {319, 0}, {0, 199}, {319, 199}, {160, 100}};
  int c = 1;
  for (auto [x, y] : corners) {
    gfx::putpixel(x, y, c);
    EXPECT_EQ(gfx::getpixel(x, y), c) << x << "," << y;
    // Runs 1, 2, 3, 1, 2 and skips 0, since a pixel never written would also read as 0.
    c = c % 3 + 1;
  }
  gfx::putpixel(5, 5, 6);
  EXPECT_EQ(gfx::getpixel(5, 5), 2);
  // The colour is taken by its two low bits: -1 gives 3, whereas the % operator would give -1.
  gfx::putpixel(6, 5, -1);
  EXPECT_EQ(gfx::getpixel(6, 5), 3);
}

TEST_F(GraphicsLayer, PixelsOffTheScreenAreNotDrawnAndReadZero) {
  gfx::setfillstyle(1, 3);
  // With the whole screen in colour 3, a 0 read back cannot have come from a pixel on it.
  gfx::bar(0, 0, 319, 199);
  const auto before = snapshot();
  // Each coordinate needs its own range check: (320, 0) has the same offset as (0, 1), so checking
  // the offset alone would let it through. The extreme values would overflow if the offset were
  // computed first.
  const Pixel off[] = {{-1, 0},    {320, 0},     {0, -1},      {0, 200},          {-1, -1},
                       {320, 200}, {INT_MIN, 5}, {5, INT_MAX}, {INT_MAX, INT_MIN}};
  for (auto [x, y] : off) {
    gfx::putpixel(x, y, 1);
    EXPECT_EQ(gfx::getpixel(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(GraphicsLayer, ScreenVersionGrowsWithEveryDrawing) {
  const auto img = make_image(4, 4, pattern);
  // Lambdas without captures convert to plain function pointers. The putimage call needs the image
  // and is therefore tested separately below.
  const std::vector<void (*)()> draws = {
      [] { gfx::putpixel(1, 1, 2); },      [] { gfx::bar(3, 3, 9, 9); },
      [] { gfx::line(0, 0, 50, 20); },     [] { gfx::cleardevice(); },
      [] { gfx::outtextxy(10, 10, "A"); },
  };
  for (auto draw : draws) {
    const uint64_t v = gfx::screen_version();
    draw();
    // Only growth is required, so a drawing may raise the version by more than one.
    EXPECT_GT(gfx::screen_version(), v);
  }
  uint64_t v = gfx::screen_version();
  gfx::putimage(0, 0, img, gfx::kXorPut);
  EXPECT_GT(gfx::screen_version(), v);
  v = gfx::screen_version();
  (void)gfx::getpixel(1, 1);
  // Reading a pixel is not drawing, and must leave the version alone.
  EXPECT_EQ(gfx::screen_version(), v);
}

TEST_F(GraphicsLayer, ScrollUpMovesTheRowsAndBlanksTheBottom) {
  // Negative and zero counts must change nothing; 200 and more must blank the whole screen.
  for (const int rows : {-5, 0, 1, 8, 199, 200, 1000}) {
    scribble();
    const auto before = snapshot();
    const uint64_t v = gfx::screen_version();
    gfx::scroll_up(rows);
    for (int y = 0; y < gfx::kHeight; ++y) {
      for (int x = 0; x < gfx::kWidth; ++x) {
        // Scrolling by 8 puts old row 8 in row 0. Row 192 would need old row 200, which does not
        // exist, so it is black.
        const int from = y + std::max(rows, 0);
        const int want =
            from < gfx::kHeight ? before[static_cast<std::size_t>(from * gfx::kWidth + x)] : 0;
        // An assertion that stops at the first wrong pixel, so one bad scroll does not report
        // thousands.
        ASSERT_EQ(gfx::getpixel(x, y), want) << "scroll by " << rows << " at " << x << "," << y;
      }
    }
    // For counts of 0 or less the version is left open, as there is nothing new to show.
    if (rows > 0) {
      EXPECT_GT(gfx::screen_version(), v) << rows;
    }
  }
}

TEST_F(GraphicsLayer, BarFillsBothCornersInTheFillColourOnly) {
  gfx::setcolor(1);
  // The drawing colour differs from the fill, so an outline would show up as colour 1.
  gfx::setfillstyle(1, 6);  // colour 6 & 3 = 2
  gfx::bar(10, 20, 14, 22);
  const auto got = pixels_of(2);
  // Both corners belong to the bar: columns 10 to 14 and rows 20 to 22 make 5 * 3 pixels.
  EXPECT_EQ(got.size(), 15u);
  EXPECT_TRUE(got.count({10, 20}) && got.count({14, 22}));
  EXPECT_EQ(count_of(1), 0) << "no outline in the drawing colour";

  gfx::cleardevice();
  gfx::bar(14, 22, 10, 20);  // corners given the other way round
  EXPECT_EQ(pixels_of(2), got);
}

TEST_F(GraphicsLayer, BarIsClippedToTheScreen) {
  gfx::setfillstyle(1, 1);
  gfx::bar(-5, -5, 3, 2);
  // What remains on the screen is columns 0 to 3 and rows 0 to 2.
  EXPECT_EQ(count_of(1), 4 * 3);
  gfx::cleardevice();
  gfx::bar(0, 0, 319, 199);
  EXPECT_EQ(count_of(1), gfx::kWidth * gfx::kHeight);
  gfx::cleardevice();
  gfx::bar(0, 200, 319, 300);
  gfx::bar(320, 0, 400, 199);
  // The height of this bar does not fit in an int, so the corners must be clipped before any size
  // is computed from them.
  gfx::bar(INT_MIN, INT_MIN, -1, INT_MAX);
  EXPECT_EQ(count_of(1), 0);
}

// Checks a drawn line against the ideal one: every pixel within half a pixel
// of it along the minor axis, one pixel for every step of the major axis
// whose ideal point is on the screen, and nothing else.
void expect_line(int x1, int y1, int x2, int y2) {
  // Takes every pixel of colour 3 as part of the line, so the caller has to clear the screen and
  // draw in that colour first.
  const auto got = pixels_of(3);
  // Wide arithmetic, because the ends may lie 4000000000 apart.
  const long long dx = x2 - static_cast<long long>(x1), dy = y2 - static_cast<long long>(y1);
  // The major axis is the one with the longer span; an exact diagonal counts as x-major.
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  std::set<Pixel> expected_columns;
  for (const auto& [x, y] : got) {
    // t is how far along the line the pixel lies, from 0 to 1. Within the x-major branch dx is 0
    // only for a single point, and in the other branch dy cannot be 0.
    const double t = x_major
                         ? (dx == 0 ? 0.0 : static_cast<double>(x - x1) / static_cast<double>(dx))
                         : static_cast<double>(y - y1) / static_cast<double>(dy);
    // The tiny margins here and below absorb rounding in the double division.
    ASSERT_GE(t, -1e-9) << x << "," << y;
    ASSERT_LE(t, 1 + 1e-9) << x << "," << y;
    const double minor =
        x_major ? y1 + t * static_cast<double>(dy) : x1 + t * static_cast<double>(dx);
    EXPECT_LE(std::fabs((x_major ? y : x) - minor), 0.5 + 1e-9) << x << "," << y;
  }
  // The major coordinate takes every whole value between the ends; walk
  // those on the screen.
  const long long a1 = x_major ? x1 : y1, a2 = x_major ? x2 : y2;
  const long long da = a2 - a1;
  // Cutting the walk to the screen keeps it at 320 steps or fewer, even for a line billions of
  // pixels long.
  const long long lo = std::max(std::min(a1, a2), 0LL);
  const long long hi = std::min(std::max(a1, a2), x_major ? 319LL : 199LL);
  int want = 0;
  for (long long m = lo; m <= hi; ++m) {
    const double t = da == 0 ? 0.0 : static_cast<double>(m - a1) / static_cast<double>(da);
    const double minor =
        x_major ? y1 + t * static_cast<double>(dy) : x1 + t * static_cast<double>(dx);
    // Points exactly half way between two pixels may go either way; the
    // count allows for one of them at an edge.
    const double r = std::floor(minor + 0.5);
    // A step counts only if its rounded minor coordinate is on the screen too. For the line along
    // row 200 every step rounds to 200, so want stays 0.
    if (r >= 0 && r <= (x_major ? 199 : 319)) ++want;
  }
  EXPECT_NEAR(static_cast<double>(got.size()), want, 1.0) << "one pixel per step";
  int per_step_max = 0;
  std::map<long long, int> per_step;
  // Counts pixels for each major coordinate. Without this check a doubled pixel in one place could
  // make up for a gap in another.
  for (const auto& [x, y] : got) per_step_max = std::max(per_step_max, ++per_step[x_major ? x : y]);
  EXPECT_LE(per_step_max, 1);
}

TEST_F(GraphicsLayer, LineIncludesBothEndsInAnyDirection) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {10, 10, 100, 10},   {100, 10, 10, 10},  // horizontal both ways
      {20, 5, 20, 150},    {20, 150, 20, 5},   // vertical both ways
      {0, 0, 199, 199},    {199, 0, 0, 199},   // diagonals
      {5, 7, 300, 60},     {300, 60, 5, 7},    // shallow
      {5, 190, 300, 120},  {300, 120, 5, 190},  {50, 3, 70, 190}, {70, 190, 50, 3},  // steep
      {250, 10, 240, 180}, {240, 180, 250, 10}, {7, 9, 7, 9},  // a single point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    gfx::cleardevice();
    gfx::setcolor(3);
    gfx::line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(gfx::getpixel(c.x1, c.y1), 3);
    EXPECT_EQ(gfx::getpixel(c.x2, c.y2), 3);
    // One pixel for each step of the longer axis, plus the starting one: (5, 7) to (300, 60) gives
    // 295 + 1 = 296.
    EXPECT_EQ(count_of(3), std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1);
    expect_line(c.x1, c.y1, c.x2, c.y2);
    // The same line drawn from its other end is the same set of pixels.
    const auto forward = pixels_of(3);
    // Points half way between two pixels must round the same way from either end, so rounding that
    // follows the direction of travel would fail here.
    gfx::cleardevice();
    gfx::line(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(pixels_of(3), forward);
  }
}

TEST_F(GraphicsLayer, LineDrawsInTheDrawingColour) {
  gfx::setcolor(5);  // 5 & 3 = 1
  // The fill colour is set apart, so a line drawn with it would be noticed.
  gfx::setfillstyle(1, 2);
  gfx::line(0, 0, 9, 0);
  EXPECT_EQ(count_of(1), 10);
  EXPECT_EQ(gfx::getcolor(), 1);
}

TEST_F(GraphicsLayer, LineIsClippedPixelByPixel) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // Clipping must keep the slope of the whole line; moving the ends to the screen's edge and
  // drawing between those would shift pixels. The line from -2000000000 to 2000000000 meets column
  // 0 half way, at y = 7 + 183 / 2 = 98.5, and its width overflows a 32-bit int.
  const Case cases[] = {
      {0, 200, 319, 200},        // just below the screen: nothing
      {-50, 100, 400, 100},      // through, horizontally
      {160, -1000, 160, 1000},   // through, vertically
      {-1000, -500, 1000, 500},  // through the middle, far off both ends
      {-300, 250, 500, -150},     {-2000000000, 7, 2000000000, 190},
      {100, 100, 100000, 100003},  // leaves the screen to the right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    gfx::cleardevice();
    gfx::setcolor(3);
    gfx::line(c.x1, c.y1, c.x2, c.y2);
    expect_line(c.x1, c.y1, c.x2, c.y2);
  }
  // Repeated with an exact count, because expect_line tolerates a difference of one pixel.
  gfx::cleardevice();
  gfx::line(0, 200, 319, 200);
  EXPECT_EQ(count_of(3), 0);
}

TEST_F(GraphicsLayer, ImageRowsHoldTheLeftmostPixelInTheHighBits) {
  // The header words have their low byte first, and the last zero pads the row to two bytes. The
  // two spare bytes that imagesize counts are absent, so putimage must manage without them.
  const uint8_t img[] = {3, 0, 0, 0, 0b00011011, 0};  // 4 x 1: colours 0, 1, 2, 3
  gfx::putimage(100, 50, img, gfx::kCopyPut);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gfx::getpixel(100 + i, 50), i);
}

TEST_F(GraphicsLayer, PutimageCopyXorAndOr) {
  const auto img = make_image(16, 16, pattern);
  // Over a black screen copy, XOR and OR would all give the same picture; the scribble tells them
  // apart.
  scribble();
  const auto before = snapshot();

  gfx::putimage(30, 40, img, gfx::kCopyPut);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(gfx::getpixel(30 + x, 40 + y), pattern(x, y));

  // The copy has overwritten the rectangle, and the XOR results are computed from the picture
  // before it.
  restore(before);
  gfx::putimage(30, 40, img, gfx::kXorPut);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(gfx::getpixel(30 + x, 40 + y),
                before[static_cast<std::size_t>((40 + y) * 320 + 30 + x)] ^ pattern(x, y));
  // Besides checking that XOR undoes itself, this brings back the background that the OR below is
  // compared with.
  gfx::putimage(30, 40, img, gfx::kXorPut);
  EXPECT_EQ(snapshot(), before) << "XOR twice restores the screen";

  gfx::putimage(30, 40, img, gfx::kOrPut);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(gfx::getpixel(30 + x, 40 + y),
                before[static_cast<std::size_t>((40 + y) * 320 + 30 + x)] | pattern(x, y));
  // Nothing outside the image's rectangle changed.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (x < 30 || x >= 46 || y < 40 || y >= 56) {
        ASSERT_EQ(gfx::getpixel(x, y), before[static_cast<std::size_t>(y * 320 + x)]);
      }
    }
}

TEST_F(GraphicsLayer, PutimageOtherOpsDrawNothing) {
  // The pattern holds colours 1 to 3, so copying, XORing or ORing it would leave ink on the black
  // screen.
  const auto img = make_image(16, 16, pattern);
  gfx::putimage(0, 0, img, 3);
  gfx::putimage(0, 0, img, -1);
  EXPECT_EQ(count_of(0), 320 * 200);
}

TEST_F(GraphicsLayer, PutimageClipping) {
  const auto img = make_image(16, 16, [](int, int) { return 1; });
  struct Case {
    int x, y, drawn;
  };
  // The edges are not treated alike: an image that passes the left, right or top edge is dropped
  // whole, while one that passes the bottom loses only its lower rows. At x = 305 the last column
  // would be 320, so nothing is drawn; at y = 190 ten rows of 16 remain, 160 pixels. With INT_MAX,
  // adding the width or height must not overflow.
  const Case cases[] = {
      {0, 0, 256},   {304, 0, 256},  // last column 319: drawn
      {305, 0, 0},   {-1, 0, 0},     // would pass column 319 / starts left of the screen
      {0, -1, 0},                    // starts above the screen
      {0, 184, 256}, {0, 190, 160},  // rows past 199 are cut off
      {0, 199, 16},  {0, 200, 0},   {INT_MAX, 0, 0}, {0, INT_MAX, 0},
  };
  for (const auto& c : cases) {
    gfx::cleardevice();
    gfx::putimage(c.x, c.y, img, gfx::kCopyPut);
    EXPECT_EQ(count_of(1), c.drawn) << c.x << "," << c.y;
  }
}

TEST_F(GraphicsLayer, PutimageNeverReadsBeyondTheBytesGiven) {
  // The header claims 16 x 16, but only 5 whole rows and half a row follow.
  const auto full = make_image(16, 16, [](int, int) { return 2; });
  // Four header bytes, five rows of 4 bytes and 2 bytes of the sixth. A row that is not complete
  // is left out altogether, which gives 5 * 16 pixels.
  const std::vector<uint8_t> part(full.begin(), full.begin() + 4 + 5 * 4 + 2);
  gfx::putimage(10, 10, part, gfx::kCopyPut);
  EXPECT_EQ(count_of(2), 5 * 16);

  // A header promising 65536 x 65536 pixels over a few bytes.
  const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Nothing is counted here; the call has to come back without following the size in the header,
  // by which one row alone would take 16384 bytes.
  gfx::putimage(0, 0, huge, gfx::kCopyPut);
  // A narrow image with a huge height: only the rows given are drawn.
  const std::vector<uint8_t> tall = {0, 0, 0xFF, 0xFF, 0xC0, 0, 0xC0, 0, 0xC0};
  gfx::cleardevice();
  gfx::putimage(0, 0, tall, gfx::kCopyPut);
  // One pixel wide means 2 bytes a row, so the five bytes after the header hold two whole rows and
  // a lone byte. 0xC0 has colour 3 in its leftmost pixel.
  EXPECT_EQ(count_of(3), 2);

  // With fewer than 4 bytes even the size is incomplete, so nothing may be drawn.
  for (std::size_t n = 0; n < 4; ++n) {
    gfx::cleardevice();
    gfx::putimage(0, 0, std::span<const uint8_t>(full.data(), n), gfx::kCopyPut);
    EXPECT_EQ(count_of(0), 320 * 200) << n << " bytes";
  }
}

TEST_F(GraphicsLayer, AllZeroRecordIsOneBlackPixel) {
  // As long as a 16 x 16 image, but the header stores width and height less one, so zeros mean 1 x
  // 1. The rest of the record is ignored.
  const std::vector<uint8_t> zero(70, 0);
  gfx::setfillstyle(1, 3);
  gfx::bar(0, 0, 319, 199);
  gfx::putimage(20, 30, zero, gfx::kXorPut);
  gfx::putimage(20, 30, zero, gfx::kOrPut);
  // XOR and OR with colour 0 change nothing; only the copy below can turn the pixel black.
  EXPECT_EQ(count_of(3), 320 * 200);
  gfx::putimage(20, 30, zero, gfx::kCopyPut);
  EXPECT_EQ(pixels_of(0), (std::set<Pixel>{{20, 30}}));
}

TEST_F(GraphicsLayer, ImagesizeIsHeaderRowsAndTwoSpareBytes) {
  // 4 header bytes, 16 rows of 4 bytes and 2 spare ones: 4 + 64 + 2 = 70. For 9 x 2 the rows are
  // padded to 4 bytes: 4 + 8 + 2 = 14.
  EXPECT_EQ(gfx::imagesize(16, 16), 70u);
  EXPECT_EQ(gfx::imagesize(1, 1), 8u);
  EXPECT_EQ(gfx::imagesize(9, 2), 14u);
  EXPECT_EQ(gfx::imagesize(320, 200), 16006u);
}

TEST_F(GraphicsLayer, TextSettingsRoundTrip) {
  struct Case {
    int font, dir, size, h, v;
  };
  const Case cases[] = {{0, 0, 1, 0, 2}, {0, 1, 3, 1, 1}, {0, 0, 10, 2, 0}};
  for (const auto& c : cases) {
    gfx::settextstyle(c.font, c.dir, c.size);
    gfx::settextjustify(c.h, c.v);
    gfx::textsettingstype t{};
    gfx::gettextsettings(&t);
    EXPECT_EQ(t.font, c.font);
    EXPECT_EQ(t.direction, c.dir);
    EXPECT_EQ(t.charsize, c.size);
    EXPECT_EQ(t.horiz, c.h);
    EXPECT_EQ(t.vert, c.v);
  }
  // Values out of range are brought into it.
  gfx::settextstyle(0, 5, 40);
  gfx::settextjustify(7, -2);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.direction, 1);
  EXPECT_EQ(t.charsize, 10);
  EXPECT_EQ(t.horiz, gfx::kLeftText);
  EXPECT_EQ(t.vert, gfx::kTopText);
}

TEST_F(GraphicsLayer, EightByEightMetrics) {
  // 23 characters of 8 columns each; the width counts whole cells, blanks included.
  EXPECT_EQ(gfx::textwidth("Personagens e valores :"), 184);
  EXPECT_EQ(gfx::textwidth("A"), 8);
  EXPECT_EQ(gfx::textheight("A"), 8);
  EXPECT_EQ(gfx::textheight("H"), 8);
  EXPECT_EQ(gfx::textwidth(""), 0);
  gfx::settextstyle(0, 0, 3);
  EXPECT_EQ(gfx::textwidth("SCORE :"), 3 * 56);
  EXPECT_EQ(gfx::textheight("H"), 24);
  gfx::settextstyle(0, 1, 2);  // the direction does not change the measures
  EXPECT_EQ(gfx::textwidth("AB"), 32);
  EXPECT_EQ(gfx::textheight("AB"), 16);
}

TEST_F(GraphicsLayer, EightByEightFaceHasTheAsciiGlyphs) {
  const uint8_t* space = gfx::glyph8x8(' ');
  for (int r = 0; r < 8; ++r) EXPECT_EQ(space[r], 0);
  // The printable ASCII characters after the space; ink counts the rows of a glyph that are not
  // empty.
  for (int c = 33; c <= 126; ++c) {
    const uint8_t* g = gfx::glyph8x8(static_cast<unsigned char>(c));
    int ink = 0;
    for (int r = 0; r < 8; ++r) ink += g[r] != 0;
    EXPECT_GT(ink, 0) << "character " << c;
  }
  // The classic face: "H" has its two stems and the bar in the middle.
  const uint8_t* h = gfx::glyph8x8('H');
  // Rows 0 and 1 show just the stems, row 3 differs by the bar, and the empty row 7 keeps lines of
  // text apart.
  EXPECT_EQ(h[0], h[1]);
  EXPECT_NE(h[3], h[0]);
  EXPECT_EQ(h[7], 0);
}

// Where the 8 x 8 face puts the pixels of character c drawn at size n with
// its box's top-left corner at (x, y).
std::set<Pixel> glyph_pixels(unsigned char c, int x, int y, int n, bool vertical) {
  // The set is not clipped, so positions off the screen stay in it, and a test at the edges has to
  // remove them itself.
  std::set<Pixel> out;
  const uint8_t* g = gfx::glyph8x8(c);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k)
      if (g[r] & (0x80 >> k))
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            // tx and ty are the offsets in the upright box. Vertical text is turned a quarter to
            // the left: the glyph's top row becomes the left column and its left column the bottom
            // row. At size 2 with the corner at (100, 56), the offset (0, 0) goes to (100, 71).
            const int tx = k * n + i, ty = r * n + j;
            out.insert(vertical ? Pixel{x + ty, y + 8 * n - 1 - tx} : Pixel{x + tx, y + ty});
          }
  return out;
}

TEST_F(GraphicsLayer, EightByEightTextDrawsTheGlyphsScaled) {
  gfx::setcolor(2);
  gfx::outtextxy(20, 180, "S");
  EXPECT_EQ(pixels_of(2), glyph_pixels('S', 20, 180, 1, false));
  gfx::cleardevice();
  gfx::settextstyle(0, 0, 3);
  gfx::outtextxy(50, 60, "K");
  EXPECT_EQ(pixels_of(2), glyph_pixels('K', 50, 60, 3, false));
  gfx::cleardevice();
  gfx::settextstyle(0, 0, 1);
  gfx::outtextxy(20, 180, "SCORE :");
  // Seven characters cover columns 20 to 75 and rows 180 to 187; here only the bounds are checked,
  // the shapes having been compared above.
  for (auto [x, y] : pixels_of(2)) {
    EXPECT_GE(x, 20);
    EXPECT_LE(x, 75);
    EXPECT_GE(y, 180);
    EXPECT_LE(y, 187);
  }
}

TEST_F(GraphicsLayer, JustificationPlacesTheTextBox) {
  // left and top say where the same text, drawn left/top, must give the same pixels. Centring
  // subtracts half the size, 160 - 40 = 120 and 10 - 4 = 6. Right and bottom put the last column
  // or row on the given point, 160 - 79 = 81 and 10 - 7 = 3.
  struct Case {
    int h, v, left, top;
  };
  // "Instrucoes" is 80 x 8; drawn at (160, 10).
  const Case cases[] = {
      {gfx::kLeftText, gfx::kTopText, 160, 10},
      {gfx::kCenterText, gfx::kBottomText, 120, 3},  // columns 120..199, bottom edge on row 10
      {gfx::kRightText, 1, 81, 6},
      {gfx::kCenterText, 1, 120, 6},
  };
  gfx::setcolor(3);
  for (const auto& c : cases) {
    gfx::cleardevice();
    gfx::settextjustify(gfx::kLeftText, gfx::kTopText);
    gfx::outtextxy(c.left, c.top, "Instrucoes");
    const auto want = pixels_of(3);
    gfx::cleardevice();
    gfx::settextjustify(c.h, c.v);
    gfx::outtextxy(160, 10, "Instrucoes");
    EXPECT_EQ(pixels_of(3), want) << c.h << "/" << c.v;
  }
  // 40 characters centred on 160 span columns 0..319.
  gfx::cleardevice();
  gfx::settextjustify(gfx::kCenterText, gfx::kBottomText);
  gfx::outtextxy(160, 170, "Pressione qualquer tecla para comecar...");
  gfx::settextjustify(gfx::kLeftText, gfx::kTopText);
  const auto drawn = pixels_of(3);
  gfx::cleardevice();
  // 40 * 8 = 320 columns, half of them left of 160, start at 0; with the bottom edge on row 170
  // the top is 170 - 7 = 163.
  gfx::outtextxy(0, 163, "Pressione qualquer tecla para comecar...");
  EXPECT_EQ(pixels_of(3), drawn);
}

TEST_F(GraphicsLayer, VerticalTextReadsUpwardsFromTheBottomOfItsBox) {
  gfx::setcolor(1);
  gfx::settextstyle(0, 1, 2);
  // Left/top: the box is 16 wide and 32 high with its corner at (100, 40);
  // the first character is at the bottom, tops of the letters to the left.
  gfx::outtextxy(100, 40, "LA");
  // Each character takes 16 rows at size 2, so L fills rows 56 to 71 and A, the second, stands
  // above it in rows 40 to 55.
  auto want = glyph_pixels('L', 100, 56, 2, true);
  const auto a = glyph_pixels('A', 100, 40, 2, true);
  want.insert(a.begin(), a.end());
  EXPECT_EQ(pixels_of(1), want);
  // Centre/bottom justify the rotated box: 16 wide, 32 high.
  gfx::cleardevice();
  gfx::settextjustify(gfx::kCenterText, gfx::kBottomText);
  // The same box reached from its other reference point: 108 - 8 = 100 across and 71 - 31 = 40
  // down.
  gfx::outtextxy(108, 71, "LA");
  EXPECT_EQ(pixels_of(1), want);
}

TEST_F(GraphicsLayer, TextIsClippedAtTheEdges) {
  gfx::settextstyle(0, 0, 2);
  // The box is 16 pixels square, so only its lower right quarter is on the screen; the second W
  // shows only its upper left quarter.
  gfx::outtextxy(-8, -8, "W");
  gfx::outtextxy(312, 192, "W");
  std::set<Pixel> want;
  for (auto p : glyph_pixels('W', -8, -8, 2, false))
    if (p.first >= 0 && p.second >= 0) want.insert(p);
  for (auto p : glyph_pixels('W', 312, 192, 2, false))
    if (p.first < 320 && p.second < 200) want.insert(p);
  EXPECT_EQ(pixels_of(3), want);
}

// Reads an 8-bit palette PNG back.
struct PngImage {
  // pixels holds one palette index a byte, row after row, the same layout as snapshot().
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

bool read_png(const std::string& path, PngImage& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handlers were given, so libpng reports a failure by jumping back to this point, where
  // the reader and the file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.color_type = png_get_color_type(png, info);
  png_colorp pal = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &pal, &n);
  // The entries belong to libpng and go away with the info structure, so they are copied before it
  // is destroyed.
  out.palette.assign(pal, pal + n);
  // One byte a pixel suits 8-bit palette rows, which libpng delivers unchanged because no
  // conversion is requested.
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (png_uint_32 y = 0; y < out.height; ++y)
    png_read_row(png, out.pixels.data() + y * out.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

TEST_F(GraphicsLayer, SavePngWritesTheScreenAsIndexedColour) {
  scribble();
  const velnox_test::Scratch scratch;
  const std::string path = (scratch.work() / "screen.png").string();
  ASSERT_TRUE(pc::save_png(path.c_str()));
  PngImage img;
  ASSERT_TRUE(read_png(path, img));
  EXPECT_EQ(img.width, 320u);
  EXPECT_EQ(img.height, 200u);
  EXPECT_EQ(img.color_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(img.palette.size(), 4u);
  // Black, light green, light red and yellow, a CGA palette in its bright form.
  const uint8_t want[4][3] = {
      {0, 0, 0}, {0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(img.palette[k].red, want[k][0]);
    EXPECT_EQ(img.palette[k].green, want[k][1]);
    EXPECT_EQ(img.palette[k].blue, want[k][2]);
    EXPECT_EQ(gfx::kPalette[k][0], want[k][0]);
  }
  // The stored indices are the colour numbers themselves, so no mapping is needed.
  EXPECT_EQ(img.pixels, snapshot());
}

TEST_F(GraphicsLayer, WriteIndexedPngTakesAnyPictureAndRefusesBadOnes) {
  const uint8_t grey[2][3] = {{0, 0, 0}, {0xAA, 0xAA, 0xAA}};
  // Twice the screen's width, so a writer that assumed the screen's size would fail.
  std::vector<uint8_t> pic(640 * 200);
  // 640 is not a multiple of 7, so the dots shift from row to row and a wrong row length would be
  // seen.
  for (std::size_t k = 0; k < pic.size(); ++k) pic[k] = static_cast<uint8_t>(k % 7 == 0);
  const velnox_test::Scratch scratch;
  const std::string path = (scratch.work() / "text.png").string();
  ASSERT_TRUE(pc::write_indexed_png(path.c_str(), pic.data(), 640, 200, grey));
  PngImage img;
  ASSERT_TRUE(read_png(path, img));
  EXPECT_EQ(img.width, 640u);
  EXPECT_EQ(img.palette.size(), 2u);
  EXPECT_EQ(img.pixels, pic);

  // With two palette entries the valid indices are 0 and 1; a single bad pixel must have the whole
  // picture refused.
  pic[5] = 2;  // no such palette entry
  EXPECT_FALSE(pc::write_indexed_png(path.c_str(), pic.data(), 640, 200, grey));
  // The folder does not exist, so the file cannot be created, and this must come back as false.
  EXPECT_FALSE(pc::save_png("/nonexistent-folder/velnox/screen.png"));
}

}  // namespace
