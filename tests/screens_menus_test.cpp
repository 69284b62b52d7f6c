// The speed and difficulty menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Each menu: its keys and what they choose, the keys after the choice until
// it returns, and where its choice and its prompt are drawn. The speed menu
// goes on into the difficulty menu.
struct Menu {
  const char* name;  // the row's test name
  void (*screen)();
  int16_t* chosen;  // the variable the choice sets
  std::vector<Choice> choices;
  const char* after_choice;  // the keys after the choice's, the difficulty's among them
  int keys_read;             // codes taken by the whole run
  const char* arrow;         // an arrow at the choice, then the keys after it
  int16_t arrow_value;       // the default the arrow gives
  int choice_bottom;         // the choice's lines end above this row
  int prompt_top;            // the prompt starts at this row
};

const Menu kMenus[] = {
    {"speed",
     velnox::Veloc,
     &velnox::gr,
     {{"1", 60},
      {"2", 30},
      {"3", 10},
      {"0", 30},
      {"4", 30},
      {"a", 30},
      {"L", 30},
      {"enter", 30},
      {"esc", 30},
      {"space", 30},
      {"ctrl-c", 30}},
     "key a\nkey 2\nkey a\n",
     4,
     "key up\nkey 2\nkey a\n",
     30,
     95,
     130},
    {"difficulty",
     velnox::Dific,
     &velnox::df,
     {{"1", 0}, {"2", 1}, {"3", 0}, {"0", 0}, {"d", 0}, {"enter", 0}, {"ctrl-c", 0}},
     "key a\n",
     2,
     "key right\n",
     0,
     125,
     136},
};

class Menus : public ::testing::TestWithParam<Menu> {};

TEST_P(Menus, KeyChoosesTheValue) {
  const Menu& m = GetParam();
  for (const Choice& c : m.choices) {
    Headless pc(std::string("key ") + c.key + "\n" + m.after_choice);
    velnox_test::open_graphics();
    velnox::gr = 7;
    velnox::df = 7;
    // Ctrl-C at the choice is an ordinary key: the run goes on.
    EXPECT_EQ(pc.run(m.screen), -1) << c.key;
    EXPECT_EQ(*m.chosen, c.value) << c.key;
    EXPECT_EQ(velnox::df, m.chosen == &velnox::df ? c.value : 1)
        << c.key << ": the difficulty chosen";
    EXPECT_EQ(pc.keys_read(), m.keys_read) << c.key;
  }
}

TEST_P(Menus, ArrowAtTheChoiceGivesTheDefaultAndItsSecondCodeAnswersTheWait) {
  // up is 0 then 72 (right 0 then 77): the choice takes the 0, the key wait
  // after it the second code.
  const Menu& m = GetParam();
  Headless pc(m.arrow);
  velnox_test::open_graphics();
  velnox::gr = 7;
  velnox::df = 7;
  EXPECT_EQ(pc.run(m.screen), -1);
  EXPECT_EQ(*m.chosen, m.arrow_value);
  EXPECT_EQ(velnox::df, m.chosen == &velnox::df ? m.arrow_value : 1);
  EXPECT_EQ(pc.keys_read(), m.keys_read);
}

// With no key to give, the run ends at the choice: the prompt is not there yet.
TEST_P(Menus, PromptComesOnlyAfterTheChoice) {
  const Menu& m = GetParam();
  Headless pc;
  velnox_test::open_graphics();
  EXPECT_EQ(pc.run(m.screen), 0);
  EXPECT_EQ(pc.keys_read(), 1);
  EXPECT_GT(count_pixels(0, 20, 319, m.choice_bottom, 3), 0);
  EXPECT_EQ(count_pixels(0, m.prompt_top, 319, 199, 3), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Menus, ::testing::ValuesIn(kMenus),
                         [](const ::testing::TestParamInfo<Menu>& p) {
                           return std::string(p.param.name);
                         });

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
