// The shots of a frame and their consequences: the enemy's return fire, the
// player's shot, the lives indicator and the score panel.
#include "game/hits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/beam.h"
#include "game/explosion.h"
#include "game/frame.h"
#include "game/shot.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"

namespace velnox {

void enemy_fire() {
  if (df == 0) return;
  const int r = pc::rand() % 1000;
  if (!(r < 50 && yu <= 112)) return;

  // The enemy's beam must not carry the ship's side beams.
  hy = sp;
  sp = 0;
  ag = static_cast<int16_t>(
      Fire(static_cast<int16_t>(xu + 7.0), static_cast<int16_t>(yu + 16), 150, 1, 1));
  sp = hy;

  // The beam only says that it met something; the columns say it was the ship.
  const int off = static_cast<int>(static_cast<float>(xa) - xu);
  if (ag != 0 && std::abs(off) < 8) {
    Explosion(static_cast<int16_t>(xa + 8), 152);
    nd = static_cast<int16_t>(nd - 1);
    xa = 152;
    if (nd != 0) xor_image(152, 144, kShip);
  }
}

namespace {

void power_up_taken() { sp = 1; }
void extra_life_taken() { nd = static_cast<int16_t>(nd + 3); }
void bonus_taken() {}

// A falling object that the shot can take, by the code Disp gives it.
struct Target {
  int code;
  int16_t* flag;
  int16_t* x;
  float* y;
  double points;
  void (*effect)();
};

const Target kTargets[] = {
    {2, &pu, &xp, &yp, 50.0, power_up_taken},
    {3, &bo, &xb, &yb, 1000.0, bonus_taken},
    {4, &vd, &xv, &yv, 500.0, extra_life_taken},
};

void enemy_taken() {
  vl = 1;
  Explosion(static_cast<int16_t>(xu + 8.0), static_cast<int16_t>(yu + 8));
  score = static_cast<float>(score + 100.0);
  die = static_cast<int16_t>(die + 1);
  fg = 1;
}

// Only an active object can be taken: a shot named after an inactive one does
// nothing.
void object_taken(const Target& t) {
  if (*t.flag != 1) return;
  vl = 1;
  Explosion(static_cast<int16_t>(*t.x + 8), static_cast<int16_t>(*t.y + 8.0));
  *t.flag = 0;
  score = static_cast<float>(score + t.points);
  t.effect();
}

}  // namespace

void player_shot() {
  vl = 0;
  if ((cd & 8) == 0) return;
  t1 = static_cast<int16_t>(Disp());
  if (t1 == 1) {
    enemy_taken();
    return;
  }
  for (const Target& t : kTargets) {
    if (t.code == t1) object_taken(t);
  }
}

void lives_indicator() {
  if (nd > 5) nd = 5;
  gfx::bar(170, 162, 260, 178);
  for (kh = 0; kh < nd; kh = static_cast<int16_t>(kh + 1)) {
    gfx::putimage(170 + 16 * kh, 162, sprite(kExtraLife), gfx::kOrPut);
  }
}

namespace {

// Formats a panel number into n. snprintf never passes the end of n: a number
// too long for it shows cut to its first 11 characters.
void format_number(float value) {
  const int len = std::snprintf(n, sizeof n, "%07.0f", static_cast<double>(value));
  if (len < 0) n[0] = '\0';
}

}  // namespace

void score_panel() {
  if (score > rec) {
    gfx::bar(190, 191, 218, 199);
    fr = 1;
    rec = score;
    std::memcpy(hig, "HI ", sizeof hig);
  }
  gfx::setcolor(2 * sp + 1);
  gfx::outtextxy(190, 191, hig);

  format_number(score);
  gfx::bar(100, 180, 180, 190);
  gfx::setcolor(0);
  gfx::outtextxy(100, 180, n);

  gfx::bar(100, 191, 180, 199);
  format_number(rec);
  gfx::outtextxy(100, 191, n);
}

}  // namespace velnox
