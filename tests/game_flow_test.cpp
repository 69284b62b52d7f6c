// The game's flow: set-up, the wave's start with its seed and its three
// rolls, the wave's end, and the test for another wave.
#include "game/flow.h"

#include <gtest/gtest.h>

#include <functional>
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
using velnox_test::count_pixels;
namespace v = velnox;

int column(int r) { return r % 214 + 10; }
int roll(int r) { return r % 1000; }

// The first seed (the low 16 bits of the clock) whose numbers satisfy want.
unsigned seed_where(const std::function<bool(const std::vector<int>&)>& want) {
  for (unsigned seed = 0; seed < 65536; ++seed) {
    if (want(rand_sequence(seed, 8))) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 0;
}

// A clock value with these low 16 bits, far from them in the high ones.
std::string time_item(unsigned seed) {
  return "time " + std::to_string(1'700'000'000LL / 65536 * 65536 + seed) + "\n";
}

using WaveStartTest = GameTest;

struct Object {
  int16_t* flag;
  int16_t* x;
  float* y;
};
const Object kObjects[3] = {
    {&v::vd, &v::xv, &v::yv}, {&v::pu, &v::xp, &v::yp}, {&v::bo, &v::xb, &v::yb}};

// Each roll just under its threshold spawns its object; at the threshold
// nothing spawns. Easy: 100, 200, 200 per thousand; hard: 50, 100, 100. The
// numbers come in order: the column, then the rolls; a spawned object takes
// its column right after its roll.
TEST_F(WaveStartTest, RollsInOrderWithTheirThresholds) {
  const int thresholds[2][3] = {{100, 200, 200}, {50, 100, 100}};
  for (int16_t df = 0; df < 2; ++df) {
    for (int k = 0; k < 3; ++k) {
      for (const bool spawn : {true, false}) {
        const int* thr = thresholds[df];
        const unsigned seed = seed_where([&](const std::vector<int>& ref) {
          for (int before = 0; before < k; ++before) {
            if (roll(ref[1 + before]) < thr[before]) return false;
          }
          if (roll(ref[1 + k]) != thr[k] - (spawn ? 1 : 0)) return false;
          if (spawn) return column(ref[2 + k]) != column(ref[0]);
          for (int after = k + 1; after < 3; ++after) {
            if (roll(ref[1 + after]) < thr[after]) return false;
          }
          return true;
        });
        const std::string what = "df " + std::to_string(df) + ", roll " + std::to_string(k) +
                                 (spawn ? " just under" : " at") + " its threshold";
        start(time_item(seed));
        v::df = df;
        v::fg = 1;
        const std::vector<int> ref = rand_sequence(seed, 20);
        v::wave_start();

        EXPECT_EQ(v::xn, column(ref[0])) << what;
        EXPECT_EQ(v::fg, 0) << what;
        EXPECT_EQ(v::yn, 10.0f) << what;
        for (int o = 0; o < 3; ++o) {
          const bool active = spawn && o == k;
          EXPECT_EQ(*kObjects[o].flag, active ? 1 : 0) << what << ", object " << o;
          EXPECT_EQ(*kObjects[o].y, active ? 14.0f : 0.0f) << what << ", object " << o;
          EXPECT_EQ(*kObjects[o].x, active ? column(ref[2 + k]) : 0) << what << ", object " << o;
        }
        // Every roll is drawn, also after an object has spawned.
        EXPECT_TRUE(drew(ref, spawn ? 5 : 4)) << what;
      }
    }
  }
}

TEST_F(WaveStartTest, SpawnStopsTheLaterRolls) {
  // The extra life spawns; the power-up's and the bonus's numbers would spawn
  // them too.
  const unsigned seed = seed_where([](const std::vector<int>& ref) {
    return roll(ref[1]) < 100 && column(ref[2]) != column(ref[0]) && roll(ref[3]) < 200 &&
           roll(ref[4]) < 200;
  });
  start(time_item(seed));
  const std::vector<int> ref = rand_sequence(seed, 20);
  v::wave_start();
  EXPECT_EQ(v::vd, 1);
  EXPECT_EQ(v::pu, 0);
  EXPECT_EQ(v::bo, 0);
  EXPECT_TRUE(drew(ref, 5));
}

TEST_F(WaveStartTest, ColumnDrawnAgainUntilItDiffersFromTheEnemys) {
  const unsigned seed = seed_where([](const std::vector<int>& ref) {
    return roll(ref[1]) < 100 && column(ref[2]) == column(ref[0]) &&
           column(ref[3]) != column(ref[0]);
  });
  start(time_item(seed));
  const std::vector<int> ref = rand_sequence(seed, 20);
  v::wave_start();
  EXPECT_EQ(v::vd, 1);
  EXPECT_EQ(v::xv, column(ref[3]));
  EXPECT_NE(v::xv, v::xn);
  EXPECT_TRUE(drew(ref, 6));
}

TEST_F(WaveStartTest, FallingObjectBlocksAllThreeRolls) {
  // Numbers that would spawn something on every roll, without the block.
  const unsigned seed = seed_where([](const std::vector<int>& ref) {
    return roll(ref[1]) < 50 && roll(ref[2]) < 50 && roll(ref[3]) < 50;
  });
  for (int active = 0; active < 3; ++active) {
    start(time_item(seed));
    *kObjects[active].flag = 1;
    *kObjects[active].x = 77;
    *kObjects[active].y = 60.0f;
    const std::vector<int> ref = rand_sequence(seed, 20);
    v::wave_start();
    for (int o = 0; o < 3; ++o) {
      EXPECT_EQ(*kObjects[o].flag, o == active ? 1 : 0) << active << " " << o;
    }
    EXPECT_EQ(*kObjects[active].x, 77);
    EXPECT_EQ(*kObjects[active].y, 60.0f);
    EXPECT_TRUE(drew(ref, 4)) << active;
  }
}

TEST_F(WaveStartTest, SameSecondSameWave) {
  const unsigned seed = seed_where([](const std::vector<int>& ref) {
    return roll(ref[1]) >= 100 && roll(ref[2]) < 200 && column(ref[3]) != column(ref[0]);
  });
  start(time_item(seed) + time_item(seed) + time_item(seed + 1));
  v::wave_start();
  const int16_t xn = v::xn, xp = v::xp;
  EXPECT_EQ(v::pu, 1);
  v::pu = 0;  // shot, say, within the same second
  v::wave_start();
  EXPECT_EQ(v::xn, xn);
  EXPECT_EQ(v::pu, 1);
  EXPECT_EQ(v::xp, xp);
  // The next second gives another wave.
  v::pu = 0;
  const std::vector<int> next = rand_sequence(seed + 1, 4);
  v::wave_start();
  EXPECT_EQ(v::xn, column(next[0]));
}

TEST_F(WaveStartTest, GameSetUp) {
  game_test::solid_sprite(v::kShip, 1);
  v::vd = v::bo = v::pu = 1;
  v::die = 7;
  v::score = 1234.0f;
  v::sp = 1;
  v::fr = 1;
  v::xp = 33;
  v::yp = 44.0f;
  v::rec = 8000.0f;
  v::game_setup();
  EXPECT_EQ(v::vd + v::bo + v::pu + v::die + v::sp + v::fr, 0);
  EXPECT_EQ(v::score, 0.0f);
  EXPECT_EQ(v::xa, 152);
  EXPECT_EQ(v::nd, 5);
  EXPECT_EQ(v::rec, 8000.0f);  // the record carries over
  EXPECT_EQ(v::xp, 33);        // so does a position
  EXPECT_EQ(v::yp, 44.0f);
  EXPECT_EQ(count_pixels(152, 144, 167, 159, 1), 256);
  gfx::bar(0, 0, 0, 0);
  EXPECT_EQ(gfx::getpixel(0, 0), 2);
}

using WaveEndTest = GameTest;

TEST_F(WaveEndTest, LandedEnemyCostsALifeAndTheSideBeams) {
  struct Case {
    const char* what;
    int16_t fg, nd, die;
    int16_t nd_after, sp_after;
    bool erased, next;
  };
  const Case cases[] = {
      {"landed with lives to spare", 0, 3, 10, 2, 0, true, true},
      {"landed on the last life", 0, 1, 10, 0, 0, true, false},
      {"landed after the ship was lost", 0, 0, 10, -1, 0, true, false},
      {"destroyed on the last life", 1, 1, 10, 1, 1, false, true},
      {"destroyed after the ship was lost", 1, 0, 10, 0, 1, false, false},
      {"the 49th destroyed", 1, 5, 49, 5, 1, false, true},
      {"the 50th destroyed", 1, 5, 50, 5, 1, false, false},
      {"the 50th destroyed, no life left", 1, 0, 50, 0, 1, false, false},
      {"landed with 49 destroyed", 0, 5, 49, 4, 0, true, true},
  };
  for (const Case& c : cases) {
    start();
    game_test::solid_sprite(v::kEnemy, 2);
    v::xu = 100.7f;
    v::xor_image(100, 128, v::kEnemy);
    v::fg = c.fg;
    v::nd = c.nd;
    v::die = c.die;
    v::sp = 1;
    v::wave_end();
    EXPECT_EQ(v::nd, c.nd_after) << c.what;
    EXPECT_EQ(v::sp, c.sp_after) << c.what;
    EXPECT_EQ(count_pixels(100, 128, 115, 143, 2), c.erased ? 0 : 256) << c.what;
    EXPECT_EQ(v::next_wave(), c.next) << c.what;
  }
}

TEST_F(WaveEndTest, WaveRunsUntilTheEnemyIsDestroyed) {
  v::xn = 100;
  v::yn = 10.0f;
  int frames = 0;
  static int* counter = nullptr;
  counter = &frames;
  v::after_frame = [] {
    ++*counter;
    if (v::yn == 30.0f) v::fg = 1;
  };
  v::run_wave();
  v::after_frame = nullptr;
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(v::yn, 30.0f);
}

}  // namespace
