// The speed and difficulty menus.
#include <gtest/gtest.h>

#include <string>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/menus.h"
#include "tests/support/harness.h"

namespace {

using velnox_test::count_pixels;
using velnox_test::Headless;

struct Choice {
  const char* key;
  int16_t value;
};

TEST(Veloc, KeyChoosesTheFrameDelay) {
  const Choice cases[] = {
      {"1", 60}, {"2", 30}, {"3", 10}, {"0", 30},     {"4", 30},   {"a", 30},
      {"L", 30}, {"enter", 30}, {"esc", 30}, {"space", 30}, {"ctrl-c", 30},
  };
  for (const Choice& c : cases) {
    Headless pc(std::string("key ") + c.key + "\nkey a\nkey 2\nkey a\n");
    velnox_test::open_graphics();
    // Ctrl-C at the choice is an ordinary key: the run goes on into Dific.
    EXPECT_EQ(pc.run(velnox::Veloc), -1) << c.key;
    EXPECT_EQ(velnox::gr, c.value) << c.key;
    EXPECT_EQ(velnox::df, 1) << c.key;
    EXPECT_EQ(pc.keys_read(), 4) << c.key;
  }
}

TEST(Dific, KeyChoosesTheDifficulty) {
  const Choice cases[] = {
      {"1", 0}, {"2", 1}, {"3", 0}, {"0", 0}, {"d", 0}, {"enter", 0}, {"ctrl-c", 0},
  };
  for (const Choice& c : cases) {
    Headless pc(std::string("key ") + c.key + "\nkey a\n");
    velnox_test::open_graphics();
    velnox::df = 7;
    EXPECT_EQ(pc.run(velnox::Dific), -1) << c.key;
    EXPECT_EQ(velnox::df, c.value) << c.key;
    EXPECT_EQ(pc.keys_read(), 2) << c.key;
  }
}

TEST(Veloc, ArrowAtTheChoiceGivesTheDefaultAndItsSecondCodeAnswersTheWait) {
  // up is 0 then 72: the choice takes the 0, the key wait the 72.
  Headless pc("key up\nkey 2\nkey a\n");
  velnox_test::open_graphics();
  EXPECT_EQ(pc.run(velnox::Veloc), -1);
  EXPECT_EQ(velnox::gr, 30);
  EXPECT_EQ(velnox::df, 1);
  EXPECT_EQ(pc.keys_read(), 4);
}

TEST(Dific, ArrowAtTheChoiceGivesEasyAndItsSecondCodeAnswersTheWait) {
  Headless pc("key right\n");
  velnox_test::open_graphics();
  velnox::df = 1;
  EXPECT_EQ(pc.run(velnox::Dific), -1);
  EXPECT_EQ(velnox::df, 0);
  EXPECT_EQ(pc.keys_read(), 2);
}

TEST(Veloc, CtrlCAtTheKeyWaitAfterTheChoiceEndsTheProgram) {
  Headless pc("key 3\nkey ctrl-c\nkey 2\nkey a\n");
  velnox_test::open_graphics();
  EXPECT_EQ(pc.run(velnox::Veloc), 0);
  EXPECT_EQ(velnox::gr, 10);
  EXPECT_EQ(pc.keys_read(), 2);
  EXPECT_FALSE(gfx::graphics_open());
}

TEST(Dific, CtrlCAtTheKeyWaitAfterTheChoiceEndsTheProgram) {
  Headless pc("key 2\nkey ctrl-c\n");
  velnox_test::open_graphics();
  EXPECT_EQ(pc.run(velnox::Dific), 0);
  EXPECT_EQ(velnox::df, 1);
  EXPECT_FALSE(gfx::graphics_open());
}

// With no key to give, the run ends at the choice: the prompt is not there yet.
TEST(Veloc, PromptComesOnlyAfterTheChoice) {
  Headless pc;
  velnox_test::open_graphics();
  EXPECT_EQ(pc.run(velnox::Veloc), 0);
  EXPECT_EQ(pc.keys_read(), 1);
  EXPECT_GT(count_pixels(0, 20, 319, 95, 3), 0);
  EXPECT_EQ(count_pixels(0, 130, 319, 199, 3), 0);
}

TEST(Dific, PromptComesOnlyAfterTheChoice) {
  Headless pc;
  velnox_test::open_graphics();
  EXPECT_EQ(pc.run(velnox::Dific), 0);
  EXPECT_GT(count_pixels(0, 20, 319, 125, 3), 0);
  EXPECT_EQ(count_pixels(0, 136, 319, 199, 3), 0);
}

TEST(Veloc, DrawsInTheColourInForce) {
  Headless pc("key 1\nkey a\nkey 1\nkey a\n");
  velnox_test::open_graphics();
  gfx::setcolor(1);
  EXPECT_EQ(pc.run(velnox::Veloc), -1);
  EXPECT_GT(count_pixels(0, 0, 319, 199, 1), 0);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 2) + count_pixels(0, 0, 319, 199, 3), 0);
  gfx::textsettingstype s{};
  gfx::gettextsettings(&s);
  EXPECT_EQ(s.font, 1);  // the prompt's triplex
  EXPECT_EQ(s.charsize, 1);
}

}  // namespace
