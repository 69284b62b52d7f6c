// One frame: the enemy sways down one pixel, the falling objects fall, the
// ship moves, the shots are fired, the lives and the panel are drawn, and the
// frame waits its delay.
#include "game/frame.h"

#include "game/hits.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "platform/pc/trig.h"

namespace velnox {

void xor_image(int x, int y, int k) { gfx::putimage(x, y, sprite(k), gfx::kXorPut); }

void fall(int16_t& flag, int16_t x, float& y, int image) {
  if (flag == 1 && y < 128.0f) {
    if (y > 14.0f) xor_image(x, static_cast<int>(y), image);
    y = y + 1.0f;
    xor_image(x, static_cast<int>(y), image);
  }
  if (flag == 1 && y >= 128.0f) {
    flag = 0;
    xor_image(x, static_cast<int>(y), image);
    y = 14.0f;
  }
}

namespace {

constexpr int kShipY = 144;
constexpr int16_t kShipLeft = 10, kShipRight = 224;

void step_ship(int16_t to) {
  xor_image(xa, kShipY, kShip);
  xa = to;
  xor_image(xa, kShipY, kShip);
}

// The enemy's x for height yn: a swing of 20 pixels either side of xn, one
// full swing in 90 frames, cut flat at the playfield's edges.
void sway_enemy() {
  xu = static_cast<float>(pc::cos(static_cast<double>(yn) * 4.0 / 57.29577951308232) * 20.0 + xn);
  if (xu < 11.0f) xu = 11.0f;
  if (xu > 224.0f) xu = 224.0f;
}

}  // namespace

void move_ship() {
  cd = static_cast<int8_t>(pc::keyflags() & 0x0F);
  // Only a SHIFT key held alone moves the ship.
  if (cd == 1 && xa < kShipRight) step_ship(static_cast<int16_t>(xa + 1));
  if (cd == 2 && xa > kShipLeft) step_ship(static_cast<int16_t>(xa - 1));
}

void frame() {
  yu = static_cast<int16_t>(yn);
  if (yu > 10) xor_image(static_cast<int>(xu), yu - 1, kEnemy);
  sway_enemy();
  xor_image(static_cast<int>(xu), yu, kEnemy);
  enemy_fire();
  fall(vd, xv, yv, kExtraLife);
  fall(pu, xp, yp, kPowerUp);
  fall(bo, xb, yb, kBonus);
  move_ship();
  player_shot();
  lives_indicator();
  if (vl == 1) score_panel();
  pc::delay(static_cast<unsigned>(gr));
  yn = yn + 1.0f;
}

}  // namespace velnox
