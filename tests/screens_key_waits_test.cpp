// Ctrl-C at each screen's key wait ends the program with status 0 and the
// graphics closed, whatever screen is waiting.
#include <gtest/gtest.h>

#include <string>

#include "game/gameover.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/instructions.h"
#include "screens/intro.h"
#include "screens/menus.h"
#include "screens/text.h"
#include "screens/values.h"
#include "tests/support/harness.h"

namespace {

namespace v = velnox;

struct KeyWaitRow {
  const char* name;    // the row's test name
  const char* script;  // the keys, ending with the Ctrl-C
  bool graphics;       // graphics open on entry
  void (*screen)();
  int keys_read;              // codes taken before the end
  void (*check)() = nullptr;  // what else holds at the end
};

// A playfield-like screen for the final key: frame, black field.
void playfield_scene() {
  gfx::setfillstyle(1, 2);
  gfx::bar(0, 0, 319, 199);
  gfx::setfillstyle(1, 0);
  gfx::bar(10, 10, 240, 160);
}

void game_over_at_the_final_key() {
  playfield_scene();
  v::game_over();
}

const KeyWaitRow kRows[] = {
    {"pause", "key ctrl-c\n", true, v::Pause, 1},
    {"pause_before_graphics_are_open", "key ctrl-c\n", false, v::Pause, 1},
    {"intro_curtain", "key ctrl-c\n", true, v::intro_curtain, 1},
    {"intro_credits", "key ctrl-c\n", true, v::intro_credits, 1},
    {"intro_title", "key ctrl-c\n", true, v::intro_title, 1},
    {"values_screen", "key ctrl-c\n", true, v::vals, 1},
    {"speed_menu_after_the_choice", "key 3\nkey ctrl-c\nkey 2\nkey a\n", true, v::Veloc, 2,
     [] { EXPECT_EQ(v::gr, 10) << "the choice was taken"; }},
    {"difficulty_menu_after_the_choice", "key 2\nkey ctrl-c\n", true, v::Dific, 2,
     [] { EXPECT_EQ(v::df, 1) << "the choice was taken"; }},
    {"instructions", "key ctrl-c\n", true, v::Instruc, 1},
    {"game_over_final_key", "key ctrl-c\n", true, game_over_at_the_final_key, 1},
};

class CtrlCAtKeyWait : public ::testing::TestWithParam<KeyWaitRow> {};

TEST_P(CtrlCAtKeyWait, EndsTheProgramWithStatusZero) {
  const KeyWaitRow& row = GetParam();
  velnox_test::Headless pc(row.script);
  if (row.graphics) {
    velnox_test::open_graphics();
    velnox_test::load_built_sprites();
  }
  EXPECT_EQ(pc.run(row.screen), 0);
  EXPECT_EQ(pc.keys_read(), row.keys_read);
  EXPECT_FALSE(gfx::graphics_open());
  if (row.check != nullptr) row.check();
}

INSTANTIATE_TEST_SUITE_P(Table, CtrlCAtKeyWait, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<KeyWaitRow>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
