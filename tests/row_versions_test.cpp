// The graphics layer's row versions, which tell a host the rows to look at
// again: every drawing stamps each row it changed, and only rows within its
// own reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace {

struct Drawing {
  const char* name;
  std::function<void()> draw;
  int top, bottom;  // the rows it may reach; top > bottom for none
};

std::vector<uint8_t> sprite() {
  std::vector<uint8_t> image = {15, 0, 7, 0};  // 16 x 8
  for (int k = 0; k < 32; ++k) image.push_back(static_cast<uint8_t>(0x93 + 7 * k));
  image.resize(gfx::imagesize(16, 8));
  return image;
}

const Drawing kDrawings[] = {
    {"Pixel", [] { gfx::putpixel(10, 77, 3); }, 77, 77},
    {"PixelOffTheScreen", [] { gfx::putpixel(10, 200, 3); }, 1, 0},
    {"Bar", [] { gfx::bar(30, 40, 60, 49); }, 40, 49},
    {"BarCutAtTheBottom", [] { gfx::bar(30, 190, 60, 400); }, 190, 199},
    {"LineUpwards", [] { gfx::line(5, 150, 90, 101); }, 101, 150},
    {"LineFromFarAbove", [] { gfx::line(100, -3000, 101, 12); }, 0, 12},
    {"Image", [] { gfx::putimage(200, 96, sprite(), gfx::kXorPut); }, 96, 103},
    {"ImageCutAtTheBottom", [] { gfx::putimage(200, 196, sprite(), gfx::kCopyPut); }, 196, 199},
    {"Text", [] { gfx::outtextxy(8, 120, "VELNOX"); }, 120, 127},
    {"ScrolledUp", [] { gfx::scroll_up(8); }, 0, 199},
    {"Cleared", [] { gfx::cleardevice(); }, 0, 199},
};

class RowVersions : public ::testing::TestWithParam<Drawing> {};

TEST_P(RowVersions, StampEveryChangedRowAndNoneOutOfReach) {
  gfx::reset_graphics();
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  // Something on every row, so that a scroll or a clear changes them all.
  gfx::setfillstyle(1, 2);
  for (int y = 0; y < gfx::kHeight; ++y) gfx::bar(y % 50, y, y % 50 + 3, y);
  gfx::setfillstyle(1, 1);
  const uint64_t before = gfx::screen_version();
  const std::vector<uint8_t> was(gfx::screen(), gfx::screen() + gfx::kWidth * gfx::kHeight);

  GetParam().draw();
  const uint64_t* rows = gfx::row_versions();
  for (int y = 0; y < gfx::kHeight; ++y) {
    const uint8_t* now = gfx::screen() + y * gfx::kWidth;
    const bool changed = !std::equal(now, now + gfx::kWidth, was.begin() + y * gfx::kWidth);
    const bool stamped = rows[y] > before;
    EXPECT_TRUE(stamped || !changed) << "row " << y << " changed unstamped";
    if (stamped) {
      EXPECT_TRUE(y >= GetParam().top && y <= GetParam().bottom) << "row " << y << " out of reach";
      EXPECT_LE(rows[y], gfx::screen_version());
    }
  }
  gfx::reset_graphics();
}

INSTANTIATE_TEST_SUITE_P(Table, RowVersions, ::testing::ValuesIn(kDrawings),
                         [](const ::testing::TestParamInfo<Drawing>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
