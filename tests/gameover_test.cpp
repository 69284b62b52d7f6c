// The game's end: the verdict over the last picture, the record holder's
// name, the final key.
#include "game/gameover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "tests/game_support.h"
#include "tests/support/harness.h"

namespace {

using game_test::GameTest;
using game_test::screen_copy;
using game_test::shows_text;
using game_test::shows_verdict;
using velnox_test::count_pixels;
namespace v = velnox;

// Runs the end of a game on a fresh headless PC and judges it by screen pixels, the game's globals
// and the console text. A case calls start() first, because that replaces the PC and its keyboard
// script, then scene() for a known background, then sets the globals that pick the verdict and the
// name prompt. Only then does v::game_over run through pc().run.
class GameOverTest : public GameTest {
 protected:
  // A playfield-like screen: colour-2 frame, black field, a marker inside.
  void scene() {
    gfx::setfillstyle(1, 2);
    gfx::bar(0, 0, 319, 199);
    gfx::setfillstyle(1, 0);
    gfx::bar(10, 10, 240, 160);
    // The marker lies outside the frame, left of and above the name prompt at (24, 136), so it
    // vanishes only if the field is cleared.
    gfx::putpixel(15, 130, 3);
    gfx::setfillstyle(1, 2);
  }
};

TEST_F(GameOverTest, VerdictAndNamePrompt) {
  struct Case {
    const char* what;
    int16_t die, nd, fr;
    const char* verdict;
    const char* other;
  };
  // A nonzero fr brings the name prompt, whatever the verdict. With die at 50 and nd at 0 both
  // endings apply, and the congratulation must win.
  const Case cases[] = {
      {"lives out", 12, 0, 0, "GAME OVER", "PARABENS !"},
      {"lives out after beating the record", 30, -1, 1, "GAME OVER", "PARABENS !"},
      {"fifty destroyed", 50, 3, 0, "PARABENS !", "GAME OVER"},
      {"fifty destroyed with no life left", 50, 0, 1, "PARABENS !", "GAME OVER"},
  };
  for (const Case& c : cases) {
    start(c.fr != 0 ? "line ZED\nkey space\n" : "key space\n");
    scene();
    v::die = c.die;
    v::nd = c.nd;
    v::fr = c.fr;
    // The result -1 means that the routine came back by itself; a run stopped at a key wait with
    // no key left gives 0.
    EXPECT_EQ(pc().run(v::game_over), -1) << c.what;
    const std::vector<uint8_t> screen = screen_copy();
    EXPECT_TRUE(shows_verdict(screen, c.verdict)) << c.what;
    EXPECT_FALSE(shows_verdict(screen, c.other)) << c.what;
    // Nothing was cleared first.
    EXPECT_EQ(gfx::getpixel(15, 130), 3) << c.what;
    EXPECT_EQ(count_pixels(0, 0, 319, 9, 2), 320 * 10) << c.what;

    const bool asked = c.fr != 0;
    if (asked) {
      EXPECT_TRUE(shows_text(24, 136, "Entre seu nome :", 2, 0)) << c.what;
      EXPECT_STREQ(v::hig, "ZED") << c.what;
    } else {
      EXPECT_EQ(count_pixels(24, 136, 151, 143, 0), 128 * 8) << c.what;
      // The third case follows one that typed ZED, so this also shows that the name does not leak
      // from one start() to the next.
      EXPECT_STREQ(v::hig, "QEV") << c.what;
    }
    // This escape sequence moves the cursor to row 18, column 20, and may be sent only when a name
    // is asked for.
    EXPECT_EQ(pc().console().find("\x1b[18;20f") != std::string::npos, asked) << c.what;
    EXPECT_EQ(v::fr, 0) << c.what;
    // The final prompt in colour 1 from row 150 (a stroke or two rises above
    // it), then one key.
    EXPECT_GT(count_pixels(0, 150, 319, 199, 1), 100) << c.what;
    EXPECT_EQ(count_pixels(0, 0, 319, 139, 1), 0) << c.what;
    // The typed line does not count as a key: both scripts give 1.
    EXPECT_EQ(pc().keys_read(), 1) << c.what;
  }
}

TEST_F(GameOverTest, NameIsTheLinesFirstThreeCharacters) {
  struct Case {
    std::string typed;
    const char* name;
  };
  const Case cases[] = {
      {"ABCDE", "ABC"}, {"A", "A"}, {"", ""}, {"XY", "XY"}, {std::string(60, 'M'), "MMM"},
  };
  for (const Case& c : cases) {
    start("line " + c.typed + "\nkey space\n");
    scene();
    // The fill leaves no terminator, so the length check below holds only if the routine writes
    // one. Of the 60 letters M, 39 are kept.
    std::memset(v::oj, 'q', sizeof v::oj);  // what an earlier line left
    v::fr = 1;
    EXPECT_EQ(pc().run(v::game_over), -1) << c.typed;
    EXPECT_STREQ(v::hig, c.name) << c.typed;
    // Checked for short names too: after "A" the fourth byte must still be zero.
    EXPECT_EQ(v::hig[3], '\0') << c.typed;
    EXPECT_LE(std::strlen(v::oj), sizeof v::oj - 1) << c.typed;
    EXPECT_EQ(std::string(v::oj), c.typed.substr(0, 39)) << c.typed;
  }
}

TEST_F(GameOverTest, JustificationPutBack) {
  start("key space\n");
  scene();
  gfx::settextjustify(gfx::kLeftText, gfx::kTopText);
  pc().run(v::game_over);
  gfx::textsettingstype ts{};
  gfx::gettextsettings(&ts);
  EXPECT_EQ(ts.horiz, gfx::kLeftText);
  EXPECT_EQ(ts.vert, gfx::kTopText);
  EXPECT_EQ(ts.font, gfx::kSmallFont);  // left by the final prompt
  EXPECT_EQ(ts.charsize, 3);
  EXPECT_EQ(v::str.horiz, gfx::kLeftText);
  EXPECT_EQ(v::str.vert, gfx::kTopText);
}

}  // namespace
