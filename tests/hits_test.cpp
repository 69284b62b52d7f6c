// Hits, scoring and lives: the enemy's return fire, the player's shot and
// what it brings, the lives indicator, the score panel and the record.
#include "game/hits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "tests/game_support.h"
#include "tests/support/harness.h"

namespace {

using game_test::drew;
using game_test::GameTest;
using game_test::rand_sequence;
using game_test::shows_text;
using velnox_test::count_pixels;
namespace v = velnox;

// The first seed whose first number satisfies want.
template <typename Want>
unsigned seed_where(Want want) {
  for (unsigned seed = 1; seed < 100000; ++seed) {
    pc::srand(seed);
    if (want(pc::rand())) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 0;
}

// ---- The player's shot ---------------------------------------------------

// The ship at 100 fires with ALT held; the target stands over it, everything
// else far off; a pixel on the beam's path makes the beam meet something.
class ShotTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    v::xa = 100;
    v::xu = 200.0f;
    v::yn = 100.0f;
    v::yu = 100;
    v::xp = v::xb = v::xv = 200;
    v::yp = v::yb = v::yv = 60.0f;
    v::nd = 3;
    v::score = 200.0f;
    v::cd = 8;
    gfx::putpixel(107, 120, 1);
  }
};

TEST_F(ShotTest, EachHitWithItsCondition) {
  struct Case {
    const char* what;
    int code;     // the thing placed over the ship: 1 enemy, 2 power-up, 3 bonus, 4 extra life
    bool active;  // its flag
    float points;
    int16_t lives, destroyed, side_beams, wave_over;
    bool takes_effect;
  };
  const Case cases[] = {
      {"enemy", 1, true, 100.0f, 3, 1, 0, 1, true},
      {"power-up", 2, true, 50.0f, 3, 0, 1, 0, true},
      {"inactive power-up", 2, false, 0.0f, 3, 0, 0, 0, false},
      {"bonus", 3, true, 1000.0f, 3, 0, 0, 0, true},
      {"inactive bonus", 3, false, 0.0f, 3, 0, 0, 0, false},
      {"extra life", 4, true, 500.0f, 6, 0, 0, 0, true},
      {"inactive extra life", 4, false, 0.0f, 3, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SetUp();
    const int16_t flag = c.active ? 1 : 0;
    int cx = 108, cy = 68;  // the explosion's centre
    switch (c.code) {
      case 1:
        v::xu = 100.0f;
        cy = 108;
        break;
      case 2:
        v::xp = 100;
        v::pu = flag;
        break;
      case 3:
        v::xb = 100;
        v::bo = flag;
        break;
      case 4:
        v::xv = 100;
        v::vd = flag;
        break;
    }
    gfx::putpixel(cx + 8, cy + 8, 3);  // a corner of the thing's square

    v::player_shot();

    EXPECT_EQ(v::t1, c.code) << c.what;
    EXPECT_EQ(v::vl, c.takes_effect ? 1 : 0) << c.what;
    EXPECT_EQ(v::score, 200.0f + c.points) << c.what;
    EXPECT_EQ(v::nd, c.lives) << c.what;
    EXPECT_EQ(v::die, c.destroyed) << c.what;
    EXPECT_EQ(v::sp, c.side_beams) << c.what;
    EXPECT_EQ(v::fg, c.wave_over) << c.what;
    EXPECT_EQ(v::pu + v::bo + v::vd, 0) << c.what << ": a shot object is no longer active";
    EXPECT_EQ(gfx::getpixel(cx + 8, cy + 8), c.takes_effect ? 0 : 3) << c.what;
  }
}

TEST_F(ShotTest, InactiveObjectShieldsTheActiveOne) {
  v::xp = 101;  // a power-up that fell off near the ship
  v::xb = 100;
  v::bo = 1;
  v::player_shot();
  EXPECT_EQ(v::t1, 2);
  EXPECT_EQ(v::vl, 0);
  EXPECT_EQ(v::bo, 1);
  EXPECT_EQ(v::score, 200.0f);
}

TEST_F(ShotTest, NoAltNoShot) {
  v::xu = 100.0f;
  for (int8_t held : {int8_t{0}, int8_t{1}, int8_t{2}, int8_t{4}, int8_t{7}}) {
    v::cd = held;
    v::t1 = 9;
    v::vl = 1;
    v::player_shot();
    EXPECT_EQ(v::vl, 0);
    EXPECT_EQ(v::t1, 9);
    EXPECT_EQ(pc().sound_calls(), 0);
  }
  v::cd = 8 | 4 | 2 | 1;  // ALT fires whatever else is held
  v::player_shot();
  EXPECT_EQ(v::t1, 1);
}

// ---- Lives ---------------------------------------------------------------

class LivesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game_test::solid_sprite(v::kExtraLife, 3);
    gfx::setfillstyle(1, 2);
  }
  int icons() { return count_pixels(170, 162, 260, 178, 3) / 256; }
};

TEST_F(LivesTest, IndicatorShowsAtMostFive) {
  struct Case {
    int16_t before, after;
  };
  const Case cases[] = {{-1, -1}, {0, 0}, {1, 1}, {4, 4}, {5, 5}, {6, 5}, {8, 5}};
  for (const Case& c : cases) {
    gfx::putpixel(250, 170, 1);  // anything in the bar is cleared
    v::nd = c.before;
    v::lives_indicator();
    EXPECT_EQ(v::nd, c.after) << c.before;
    EXPECT_EQ(icons(), c.after > 0 ? c.after : 0) << c.before;
    EXPECT_EQ(count_pixels(170, 162, 260, 178, 2), 91 * 17 - 256 * (c.after > 0 ? c.after : 0))
        << c.before;
  }
  // The icons stand 16 columns apart from 170.
  v::nd = 2;
  v::lives_indicator();
  EXPECT_EQ(count_pixels(170, 162, 201, 177, 3), 512);
}

TEST_F(LivesTest, ExtraLifeGivesUpToFive) {
  for (int16_t lives : {int16_t{1}, int16_t{2}, int16_t{4}, int16_t{5}}) {
    start();
    game_test::solid_sprite(v::kExtraLife, 3);
    v::xa = 100;
    v::xu = 200.0f;
    v::yn = 100.0f;
    v::xp = v::xb = 200;
    v::xv = 100;
    v::vd = 1;
    v::yv = 60.0f;
    v::nd = lives;
    v::cd = 8;
    gfx::putpixel(107, 120, 1);
    v::player_shot();
    v::lives_indicator();
    const int16_t expected = lives + 3 < 5 ? static_cast<int16_t>(lives + 3) : int16_t{5};
    EXPECT_EQ(v::nd, expected) << lives;
    EXPECT_EQ(icons(), expected) << lives;
  }
}

// ---- Score panel ---------------------------------------------------------

class PanelTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    gfx::setfillstyle(1, 2);
    gfx::bar(0, 161, 319, 199);
  }
};

TEST_F(PanelTest, FirstScoringShot) {
  struct Case {
    float score;
    const char* shown;
  };
  const Case cases[] = {
      {100.0f, "0000100"}, {50.0f, "0000050"}, {1000.0f, "0001000"}, {500.0f, "0000500"}};
  for (const Case& c : cases) {
    SetUp();
    v::score = c.score;
    v::score_panel();
    EXPECT_TRUE(shows_text(100, 180, c.shown, 0, 2));
    EXPECT_TRUE(shows_text(100, 191, "0005000", 0, 2));
    EXPECT_TRUE(shows_text(190, 191, "QEV", 1, 2));
    EXPECT_EQ(v::fr, 0);
    EXPECT_EQ(v::rec, 5000.0f);
    EXPECT_EQ(gfx::getcolor(), 0);
  }
}

TEST_F(PanelTest, RecordBeatenAndHolderColour) {
  struct Case {
    int16_t sp;
    int colour;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 3}}) {
    SetUp();
    v::reset_state();
    v::sp = c.sp;
    v::score = 5100.0f;
    // The old name's pixels are cleared only when the record is beaten.
    gfx::setcolor(3);
    gfx::outtextxy(190, 191, "QEV");
    v::score_panel();
    EXPECT_EQ(v::fr, 1);
    EXPECT_EQ(v::rec, 5100.0f);
    EXPECT_STREQ(v::hig, "HI ");
    EXPECT_TRUE(shows_text(190, 191, "HI ", c.colour, 2));
    EXPECT_TRUE(shows_text(100, 180, "0005100", 0, 2));
    EXPECT_TRUE(shows_text(100, 191, "0005100", 0, 2));
  }
}

TEST_F(PanelTest, NameRedrawnInTheColourOfTheShot) {
  v::score = 150.0f;
  v::sp = 1;
  v::score_panel();
  EXPECT_TRUE(shows_text(190, 191, "QEV", 3, 2));
  v::sp = 0;
  v::score = 200.0f;
  v::score_panel();
  // Written over itself: only its colour changes.
  EXPECT_TRUE(shows_text(190, 191, "QEV", 1, 2));
  EXPECT_EQ(v::fr, 0);
}

TEST_F(PanelTest, ScoreTooLongIsCut) {
  std::memset(v::n, 'x', sizeof v::n);
  v::score = 1099511627776.0f;  // 2 to the 40th: 13 digits
  v::score_panel();
  EXPECT_STREQ(v::n, "10995116277");
  EXPECT_TRUE(shows_text(100, 180, "10995116277", 0, 2));
  EXPECT_TRUE(shows_text(100, 191, "10995116277", 0, 2));
}

// ---- The enemy's return fire ---------------------------------------------

class EnemyFireTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game_test::solid_sprite(v::kShip, 1);
    v::df = 1;
    v::xu = 100.0f;
    v::yu = 100;
    v::xa = 100;
    v::nd = 3;
    v::xor_image(v::xa, 144, v::kShip);
  }
  unsigned fires = seed_where([](int r) { return r % 1000 < 50; });
  unsigned holds = seed_where([](int r) { return r % 1000 >= 50; });
};

TEST_F(EnemyFireTest, EasyNeverFires) {
  v::df = 0;
  const std::vector<int> ref = rand_sequence(fires, 10);
  v::enemy_fire();
  EXPECT_TRUE(drew(ref, 0));
  EXPECT_EQ(pc().sound_calls(), 0);
  EXPECT_EQ(v::nd, 3);
}

TEST_F(EnemyFireTest, HardFiresOneFrameInTwentyDownToRow112) {
  struct Case {
    const char* what;
    unsigned seed;
    int16_t yu;
    bool fired;
  };
  const Case cases[] = {
      {"roll under 50", fires, 100, true},
      {"roll under 50 at 112", fires, 112, true},
      {"roll under 50 at 113", fires, 113, false},
      {"roll of 50 or more", holds, 100, false},
  };
  for (const Case& c : cases) {
    SetUp();
    v::yu = c.yu;
    v::xa = 200;  // out of the beam's columns
    const std::vector<int> ref = rand_sequence(c.seed, 10);
    v::enemy_fire();
    EXPECT_EQ(pc().sound_calls() > 0, c.fired) << c.what;
    if (!c.fired) {
      EXPECT_TRUE(drew(ref, 1)) << c.what;
    }
    EXPECT_EQ(v::nd, 3) << c.what;
  }
}

TEST_F(EnemyFireTest, ShipHitByTheBeam) {
  struct Case {
    float xu;
    bool lost;
  };
  // The beam runs in columns xu + 7 and xu + 8, through the ship wherever it
  // meets it; only |xa - xu| < 8 counts.
  const Case cases[] = {{100.0f, true},  {107.5f, true}, {92.5f, true},
                        {108.0f, false}, {92.0f, false}, {93.0f, true}};
  for (const Case& c : cases) {
    SetUp();
    v::xu = c.xu;
    v::sp = 1;
    pc::srand(fires);
    v::enemy_fire();
    EXPECT_EQ(v::ag, 1) << c.xu;
    EXPECT_EQ(v::sp, 1) << c.xu;
    EXPECT_EQ(v::hy, 1) << c.xu;
    EXPECT_EQ(v::nd, c.lost ? 2 : 3) << c.xu;
    EXPECT_EQ(v::xa, c.lost ? 152 : 100) << c.xu;
    if (c.lost) {
      // Blown up where it stood, drawn again at 152.
      EXPECT_EQ(count_pixels(100, 144, 116, 160, 0), 17 * 17) << c.xu;
      EXPECT_EQ(count_pixels(152, 144, 167, 159, 1), 256) << c.xu;
    }
  }
}

TEST_F(EnemyFireTest, NoSideBeamsOnTheEnemysBeam) {
  v::xor_image(v::xa, 144, v::kShip);  // no ship in the beam's way
  v::xa = 150;
  v::sp = 1;
  gfx::putpixel(153, 140, 2);  // where the ship's left side beam would run
  gfx::putpixel(162, 140, 2);
  pc::srand(fires);
  v::enemy_fire();
  EXPECT_EQ(gfx::getpixel(153, 140), 2);
  EXPECT_EQ(gfx::getpixel(162, 140), 2);
  EXPECT_EQ(v::ag, 0);
  EXPECT_EQ(v::sp, 1);
}

TEST_F(EnemyFireTest, LastLifeLostLeavesNoShip) {
  v::nd = 1;
  pc::srand(fires);
  v::enemy_fire();
  EXPECT_EQ(v::nd, 0);
  EXPECT_EQ(v::xa, 152);
  EXPECT_EQ(count_pixels(10, 10, 240, 160, 1), 0);
}

}  // namespace
