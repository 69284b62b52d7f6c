// The frame: the ship and the SHIFT keys, the enemy's path, the falling
// objects, and the order of the frame's steps.
#include "game/frame.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/flow.h"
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

// The bits of the keyboard's shift state; the higher bits, from 0x10 up, belong to the lock and
// insert keys.
constexpr uint8_t kRight = 1, kLeft = 2, kCtrl = 4, kAlt = 8;

// Gives the ship, the enemy and the power-up one solid colour each, so that counting a colour's
// pixels tells where an image is and whether a stray one was left. A whole 16 x 16 image counts
// 256.
class FrameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game_test::solid_sprite(v::kShip, 1);
    game_test::solid_sprite(v::kEnemy, 2);
    game_test::solid_sprite(v::kPowerUp, 3);
  }
  // The playfield's pixels of colour c.
  int in_playfield(int c) { return count_pixels(10, 10, 240, 160, c); }
};

TEST_F(FrameTest, ShipMovesOnlyWithOneShiftAlone) {
  struct Case {
    int16_t from;
    uint8_t flags;
    int16_t to;
  };
  const Case cases[] = {
      {152, kRight, 153},
      {152, kLeft, 151},
      {223, kRight, 224},
      {224, kRight, 224},
      {11, kLeft, 10},
      {10, kLeft, 10},
      {152, 0, 152},
      {152, kRight | kLeft, 152},
      {152, kRight | kCtrl, 152},
      {152, kLeft | kCtrl, 152},
      {152, kRight | kAlt, 152},
      {152, kLeft | kAlt, 152},
      {152, kCtrl, 152},
      {152, 0x10 | kRight, 153},  // lock keys do not count
      {152, 0x20 | kLeft, 151},
      {152, 0xF0, 152},
  };
  for (const Case& c : cases) {
    // Run again for each case, so that the image left by the previous one does not enter the
    // counts.
    SetUp();
    v::xa = c.from;
    // The move erases the ship by xoring it at its old place, so it has to be on the screen
    // beforehand; otherwise that xor would draw a second ship.
    v::xor_image(v::xa, 144, v::kShip);
    pc().hold(c.flags, 1);
    v::move_ship();
    EXPECT_EQ(v::cd, static_cast<int8_t>(c.flags & 0x0F)) << int{c.flags};
    EXPECT_EQ(v::xa, c.to) << c.from << " with " << int{c.flags};
    EXPECT_EQ(count_pixels(c.to, 144, c.to + 15, 159, 1), 256) << c.from << " " << int{c.flags};
    // The count over the whole screen shows that the old image is gone, as the one above shows
    // that the new one is complete.
    EXPECT_EQ(count_pixels(0, 0, 319, 199, 1), 256) << c.from << " " << int{c.flags};
  }
}

TEST_F(FrameTest, ShipStopsAtTheEdgesWhileTheKeyIsHeld) {
  v::xa = 152;
  // One call of move_ship uses up one count of a hold. From 152 the right edge at 224 is reached
  // after 72 of the 100 calls, and from there the left edge at 10 after 214 of the 300, so both
  // limits are pushed against for a while.
  pc().hold(kRight, 100);
  pc().hold(kLeft, 300);
  int highest = 0, lowest = 1000;
  for (int k = 0; k < 400; ++k) {
    v::move_ship();
    highest = std::max(highest, int{v::xa});
    lowest = std::min(lowest, int{v::xa});
  }
  EXPECT_EQ(highest, 224);
  EXPECT_EQ(lowest, 10);
  EXPECT_EQ(v::xa, 10);
}

// The enemy over a whole wave: one image, at ((int)xu, yu), from height 10 to
// 128, within 11..224.
TEST_F(FrameTest, EnemyPathOverAWave) {
  struct Probe {
    int16_t xn;
    float yn;
    float xu;
  };
  // The sideways swing repeats every 90 rows: from xn 100 it is about 15.32 to the right at height
  // 10, as far to the left at 55, and right again at 100. The result is then held within 11 to
  // 224: xn 10 at height 55 would give about -5.32 and becomes 11.
  const Probe probes[] = {
      {100, 10.0f, 115.32089233398438f},  {100, 55.0f, 84.67910766601562f},
      {100, 100.0f, 115.32089233398438f}, {10, 55.0f, 11.0f},
      {10, 10.0f, 25.32088851928711f},    {223, 10.0f, 224.0f},
      {40, 32.0f, 27.686771392822266f},   {200, 77.0f, 212.313232421875f},
  };
  for (const int16_t xn : {int16_t{100}, int16_t{10}, int16_t{223}, int16_t{40}, int16_t{200}}) {
    SetUp();
    v::xn = xn;
    v::yn = 10.0f;
    v::xu = 0.0f;
    v::gr = 10;
    // Keyed by height. The heights are whole numbers, which a float holds exactly, so the lookup
    // by a probe's yn finds its entry.
    std::map<float, float> seen;
    int frames = 0;
    const int64_t t0 = pc().now_ms();
    while (v::yn <= 128.0f && v::fg == 0) {
      // Read before the frame, which draws at this height and then moves yn on by one.
      const float height = v::yn;
      v::frame();
      ++frames;
      seen[height] = v::xu;
      ASSERT_EQ(v::yu, static_cast<int16_t>(height));
      ASSERT_EQ(v::yn, height + 1.0f);
      ASSERT_GE(v::xu, 11.0f);
      ASSERT_LE(v::xu, 224.0f);
      // Together with the next count this proves a single image: 256 pixels in the playfield, and
      // all of them at the enemy's place.
      ASSERT_EQ(in_playfield(2), 256) << "xn " << xn << " height " << height;
      ASSERT_EQ(
          count_pixels(static_cast<int>(v::xu), v::yu, static_cast<int>(v::xu) + 15, v::yu + 15, 2),
          256);
    }
    // Heights 10 to 128, both included, make 119 frames; at a gr of 10 ms each they take 1190 ms.
    EXPECT_EQ(frames, 119);
    EXPECT_EQ(v::yu, 128);
    EXPECT_EQ(pc().now_ms() - t0, 119 * 10);
    for (const Probe& p : probes) {
      if (p.xn == xn) {
        EXPECT_EQ(seen[p.yn], p.xu) << "xn " << xn << " at " << p.yn;
      }
    }
    // The wave's end erases it from its last place.
    v::wave_end();
    // The flag fg is still 0, so wave_end treats the enemy as landed and xors it away at its last
    // position.
    EXPECT_EQ(in_playfield(2), 0);
  }
}

TEST_F(FrameTest, FallingObjectLivesFrom15To127) {
  v::pu = 1;
  v::xp = 50;
  // At 14 the object is not on the screen yet: the first call only draws, at 15, and later calls
  // erase before they draw. After 113 calls it stands at 127.
  v::yp = 14.0f;
  for (int k = 1; k <= 113; ++k) {
    v::fall(v::pu, v::xp, v::yp, v::kPowerUp);
    ASSERT_EQ(v::pu, 1);
    ASSERT_EQ(v::yp, 14.0f + static_cast<float>(k));
    ASSERT_EQ(count_pixels(50, 14 + k, 65, 29 + k, 3), 256) << k;
    ASSERT_EQ(count_pixels(0, 0, 319, 199, 3), 256) << k;
  }
  // The frame in which it reaches 128 draws it there and at once erases it.
  v::fall(v::pu, v::xp, v::yp, v::kPowerUp);
  EXPECT_EQ(v::pu, 0);
  // The height returns to its starting value, ready for the next object, while the column is kept.
  EXPECT_EQ(v::yp, 14.0f);
  EXPECT_EQ(v::xp, 50);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 3), 0);
  // Inactive, it stays put.
  v::fall(v::pu, v::xp, v::yp, v::kPowerUp);
  EXPECT_EQ(v::yp, 14.0f);
  EXPECT_EQ(count_pixels(0, 0, 319, 199, 3), 0);
}

TEST_F(FrameTest, FrameMovesTheActiveObject) {
  v::xn = 200;
  v::yn = 10.0f;
  v::xp = 40;
  v::yp = 50.0f;
  v::pu = 1;
  // At height 50 the object counts as already drawn, so the frame's erasing xor needs this image
  // to cancel.
  v::xor_image(40, 50, v::kPowerUp);
  v::frame();
  EXPECT_EQ(v::yp, 51.0f);
  EXPECT_EQ(count_pixels(40, 51, 55, 66, 3), 256);
  EXPECT_EQ(in_playfield(3), 256);
}

// The player's shot sees the enemy where this frame's motion has just put
// it, and the score panel shows the score because the shot took effect.
TEST_F(FrameTest, ShotAfterMotionPanelAfterShot) {
  v::xn = 100;  // first frame: xu = 115.32
  v::yn = 10.0f;
  // A stale place far from the ship at 110. A shot tested before the enemy's motion would look
  // here and miss.
  v::xu = 200.0f;
  v::xa = 110;
  v::nd = 5;
  v::xor_image(v::xa, 144, v::kShip);
  pc().hold(kAlt, 1);
  v::frame();
  EXPECT_EQ(v::t1, 1);
  EXPECT_EQ(v::fg, 1);
  EXPECT_EQ(v::vl, 1);
  EXPECT_EQ(v::score, 100.0f);
  EXPECT_TRUE(shows_text(100, 180, "0000100", 0, 2));
  EXPECT_TRUE(shows_text(100, 191, "0005000", 0, 2));
  EXPECT_TRUE(shows_text(190, 191, "QEV", 1, 0));
}

TEST_F(FrameTest, NoShotNoPanel) {
  v::xn = 100;
  v::yn = 10.0f;
  v::xa = 110;
  v::nd = 5;
  v::frame();
  EXPECT_EQ(v::vl, 0);
  // The area is 220 pixels wide and 20 high, and all of it must still be colour 0.
  EXPECT_EQ(count_pixels(100, 180, 319, 199, 0), 220 * 20);
}

TEST_F(FrameTest, EnemyRollOnlyOnHard) {
  struct Case {
    int16_t df;
    int draws;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
    unsigned seed = 1;
    for (;; ++seed) {
      pc::srand(seed);
      // Looks for a seed whose first roll is 50 or more.
      if (pc::rand() % 1000 >= 50) break;
    }
    SetUp();
    v::df = c.df;
    v::xn = 100;
    v::yn = 40.0f;
    v::gr = 30;
    // Nothing may draw a number between here and the frame, since drew compares the generator's
    // position with this sequence.
    const std::vector<int> ref = rand_sequence(seed, 10);
    const int64_t t0 = pc().now_ms();
    v::frame();
    EXPECT_TRUE(drew(ref, c.draws)) << c.df;
    // The frame lasts gr milliseconds on both difficulties, with or without the roll.
    EXPECT_EQ(pc().now_ms() - t0, 30);
  }
}

}  // namespace
