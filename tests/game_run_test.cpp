// Whole games on the headless PC: nobody at the keys, and a player who beats
// the record, types a name and plays again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/playfield.h"
#include "tests/game_support.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"

namespace {

using game_test::screen_copy;
using game_test::shows_text;
using game_test::shows_verdict;
namespace v = velnox;

int frames = 0;
int waves = 0;

void count_frame() {
  ++frames;
  if (v::yn == 11.0f) ++waves;  // a wave's first frame
}

// Runs with the built VELNOX.BMP in the current directory, as the program
// expects it, and counts frames and waves.
class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frames = waves = 0;
    v::after_frame = count_frame;
  }
  void TearDown() override { v::after_frame = nullptr; }

 private:
  velnox_test::InBuildFolder here_;
};

// The key waits from the loading to the playfield: the loading's key, the
// intro's three, the values screen, speed choice and key, difficulty choice
// and key, the instructions.
const char* const kToThePlayfield =
    "key space\n"
    "key space\nkey space\nkey space\n"
    "key space\n"
    "key 3\nkey space\n"
    "key 1\nkey space\n"
    "key space\n";

void expect_game_over_after_five_waves() {
  EXPECT_EQ(waves, 5);
  EXPECT_EQ(frames, 5 * 119);
  EXPECT_EQ(v::nd, 0);
  EXPECT_EQ(v::die, 0);
  EXPECT_EQ(v::score, 0.0f);
  const std::vector<uint8_t> screen = screen_copy();
  EXPECT_TRUE(shows_verdict(screen, "GAME OVER"));
  EXPECT_FALSE(shows_verdict(screen, "PARABENS !"));
  // Over the playfield, which is still there, ship included.
  EXPECT_EQ(gfx::getpixel(9, 9), 2);
  EXPECT_EQ(gfx::getpixel(241, 160), 2);
  EXPECT_GT(velnox_test::count_pixels(152, 144, 167, 159, 0), 0);
  EXPECT_LT(velnox_test::count_pixels(152, 144, 167, 159, 0), 256);
}

TEST_F(GameRunTest, NobodyAtTheKeysPlayGame) {
  velnox_test::Headless pc;
  velnox_test::open_graphics();
  velnox_test::load_built_sprites();
  v::gr = 10;
  v::df = 0;
  v::Phase();
  // The game ends at the final key wait, for which no key is left.
  EXPECT_EQ(pc.run(v::play_game), 0);
  expect_game_over_after_five_waves();
  EXPECT_EQ(v::gr, 10);
}

TEST_F(GameRunTest, NobodyAtTheKeysWholeRun) {
  velnox_test::Headless pc(kToThePlayfield);
  EXPECT_EQ(pc.run([] { v::main(); }), 0);
  EXPECT_EQ(v::gr, 10);
  EXPECT_EQ(v::df, 0);
  expect_game_over_after_five_waves();
}

// After the final key the next round's speed menu looks as the first did:
// yellow, not in the green of the game's last prompt.
TEST_F(GameRunTest, NextRoundsMenuInTheIntrosColour) {
  velnox_test::Headless pc(std::string(kToThePlayfield) + "key space\n");
  EXPECT_EQ(pc.run([] { v::main(); }), 0);  // ends at the second speed choice
  EXPECT_EQ(pc.keys_read(), 12);
  EXPECT_GT(velnox_test::count_pixels(0, 0, 319, 199, 3), 0);
  EXPECT_EQ(velnox_test::count_pixels(0, 0, 319, 199, 1), 0);
  EXPECT_EQ(velnox_test::count_pixels(0, 0, 319, 199, 2), 0);
}

// Steers the ship under the enemy and fires while it stands within reach,
// until the game's target of destroyed enemies is met; then lets go.
uint8_t player() {
  const int target = std::strcmp(v::hig, "ZED") == 0 ? 1 : 3;
  if (v::die >= target) return 0;
  const float off = v::xu - static_cast<float>(v::xa);
  if (off > 3.0f) return 1;   // right SHIFT
  if (off < -3.0f) return 2;  // left SHIFT
  return 8;                   // ALT
}

TEST_F(GameRunTest, RecordNameKeptForTheNextGame) {
  const std::string script = std::string(kToThePlayfield) +
                             "line ZED\nkey space\n"                 // the name, the final key
                             "key 1\nkey space\nkey 1\nkey space\n"  // the menus again
                             "key space\n";                          // the instructions
  velnox_test::Headless pc(script);
  pc.flags_source(player);
  const int status = pc.run([] {
    v::rec = 150.0f;  // a record that three enemies beat
    v::main();
  });
  EXPECT_EQ(status, 0);
  // Game two: one enemy destroyed, the rest landed; the record stands.
  EXPECT_EQ(v::die, 1);
  EXPECT_EQ(v::score, 100.0f);
  EXPECT_EQ(v::rec, 300.0f);
  EXPECT_STREQ(v::hig, "ZED");
  EXPECT_EQ(v::gr, 60);
  EXPECT_TRUE(shows_text(190, 191, "ZED", 1, 2));
  EXPECT_TRUE(shows_text(100, 180, "0000100", 0, 2));
  EXPECT_TRUE(shows_text(100, 191, "0000300", 0, 2));
  EXPECT_TRUE(shows_verdict(screen_copy(), "GAME OVER"));
}

}  // namespace
