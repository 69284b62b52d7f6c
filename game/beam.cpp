// The cannon beam. It tests every pixel just before painting it, which makes
// it the game's only hit test, and wipes itself out when it has reached its end.
#include "game/beam.h"

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"

namespace velnox {

int Os(int16_t dy, int16_t v, int16_t lim) {
  if (dy < 0) return v >= lim ? 1 : 0;
  return v <= lim ? 1 : 0;
}

void beep() {
  pc::sound(static_cast<unsigned>(300 + pc::rand() % 500));
  pc::delay(1);
  pc::nosound();
}

namespace {

// The side beams beside the ship, in both passes of a row.
void side_beams(int16_t row, int& hit) {
  const int left = xa + 3, right = xa + 12;
  if (gfx::getpixel(left, row) != 0 || gfx::getpixel(right, row) != 0) hit = 1;
  gfx::putpixel(left, row, pc::rand() % 4);
  gfx::putpixel(right, row, pc::rand() % 4);
}

}  // namespace

int Fire(int16_t x, int16_t y0, int16_t y1, int16_t dy, int16_t snd) {
  int hit = 0;
  const int16_t back = static_cast<int16_t>(-dy);
  for (int16_t r = static_cast<int16_t>(y0 + 8); Os(dy, r, y1) != 0;
       r = static_cast<int16_t>(r + dy)) {
    for (int k = 0; k < 2; ++k) {
      if (sp != 0) side_beams(r, hit);
      // The main beam never runs behind its origin row.
      if (Os(back, r, y0) != 0) {
        if (gfx::getpixel(x + k, r) != 0) hit = 1;
        gfx::putpixel(x + k, r, pc::rand() % 4);
      }
      if (snd != 0) beep();
    }
  }

  const int colour = gfx::getcolor();
  gfx::setcolor(0);
  gfx::line(x, y0, x, y1);
  gfx::line(x + 1, y0, x + 1, y1);
  if (sp != 0) {
    gfx::line(xa + 3, y0 + 8, xa + 3, y1);
    gfx::line(xa + 12, y0 + 8, xa + 12, y1);
  }
  gfx::setcolor(colour);
  return hit;
}

}  // namespace velnox
