// Centred text and the key wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "screens/text.h"
#include "tests/support/harness.h"

namespace {

using velnox_test::Headless;

std::vector<uint8_t> snapshot() {
  return {gfx::screen(), gfx::screen() + gfx::kWidth * gfx::kHeight};
}

struct Centring {
  std::string text;
  int16_t size;
  int16_t width;
  int16_t x;
};

TEST(Gprintf, CentresOnTheLastColumnTruncatingTowardZero) {
  const Centring cases[] = {
      {"", 1, 0, 159},
      {"A", 1, 8, 155},
      {"Personagens e valores :", 1, 184, 67},  // 67.5 truncated
      {"A", 2, 16, 151},                        // size n: 8n a character
      {std::string(40, 'W'), 1, 320, 0},        // -0.5 goes to 0, not -1
      {std::string(41, 'W'), 1, 328, -4},       // -4.5 goes to -4, not -5
      {std::string(42, 'W'), 1, 336, -8},
  };
  for (const Centring& c : cases) {
    Headless pc;
    velnox_test::open_graphics();
    EXPECT_EQ(velnox::gprintf(c.text.c_str(), 50, 0, c.size), c.width) << c.text;
    const auto drawn = snapshot();
    gfx::cleardevice();
    gfx::settextstyle(0, 0, c.size);
    gfx::outtextxy(c.x, 50, c.text.c_str());
    EXPECT_EQ(drawn, snapshot()) << "\"" << c.text << "\" size " << c.size << " not at x = " << c.x;
  }
}

TEST(Gprintf, LeavesItsStyleSelectedAndTouchesNoColourOrJustification) {
  Headless pc;
  velnox_test::open_graphics();
  gfx::settextstyle(1, 1, 2);  // vertical before: gprintf makes it horizontal
  // Not the default, so that a gprintf that set the default would be seen.
  gfx::settextjustify(gfx::kCenterText, gfx::kCenterText);
  gfx::setcolor(2);
  const int16_t w = velnox::gprintf("anos", 60, 4, 4);
  gfx::textsettingstype s{};
  gfx::gettextsettings(&s);
  EXPECT_EQ(s.font, 4);
  EXPECT_EQ(s.direction, 0);
  EXPECT_EQ(s.charsize, 4);
  EXPECT_EQ(s.horiz, gfx::kCenterText);
  EXPECT_EQ(s.vert, gfx::kCenterText);
  EXPECT_EQ(gfx::getcolor(), 2);
  EXPECT_EQ(w, gfx::textwidth("anos"));
  EXPECT_GT(velnox_test::count_pixels(0, 0, 319, 199, 2), 0);
  EXPECT_EQ(
      velnox_test::count_pixels(0, 0, 319, 199, 0) + velnox_test::count_pixels(0, 0, 319, 199, 2),
      320 * 200);
}

// Pause: the script's keys, what Pause did with them.
struct KeyWait {
  const char* script;
  int status;     // of the first Pause: -1 returned, 0 ended the program
  int keys_read;  // codes taken by it
};

TEST(Pause, OneKeyEndsTheWaitAndCtrlCEndsTheProgram) {
  const KeyWait cases[] = {
      {"key a", -1, 1},     {"key enter", -1, 1},
      {"key up", -1, 2},  // extended: 0 and its second code, both taken
      {"key f1", -1, 2},    {"key ctrl-c", 0, 1},
      {"key ctrl-2", 0, 2},  // 0 followed by 3
  };
  for (const KeyWait& c : cases) {
    Headless pc(std::string(c.script) + "\nkey z\n");
    velnox_test::open_graphics();
    EXPECT_EQ(pc.run(velnox::Pause), c.status) << c.script;
    EXPECT_EQ(pc.keys_read(), c.keys_read) << c.script;
    // Ctrl-C leaves graphics closed; a plain key leaves them open.
    EXPECT_EQ(gfx::graphics_open(), c.status != 0) << c.script;
  }
}

TEST(Pause, AnExtendedKeySatisfiesOnlyOneWait) {
  Headless pc("key up\nkey ctrl-c\n");
  velnox_test::open_graphics();
  EXPECT_EQ(pc.run([] {
    velnox::Pause();
    velnox::Pause();
  }),
            0);
  EXPECT_EQ(pc.keys_read(), 3);
  EXPECT_FALSE(gfx::graphics_open());
}

TEST(Pause, AKeyAlreadyWaitingAnswersAtOnce) {
  Headless pc;  // no script keys: waiting for one would end the run
  velnox_test::open_graphics();
  ASSERT_TRUE(pc::keyboard_push('x', 0x2D));
  const int64_t before = pc.now_ms();
  EXPECT_EQ(pc.run(velnox::Pause), -1);
  EXPECT_EQ(pc.now_ms(), before);
}

}  // namespace
