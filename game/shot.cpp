// The player's shot: how far the beam reaches and what it is said to have hit.
#include "game/shot.h"

#include <cstdlib>

#include "game/beam.h"
#include "game/state.h"

namespace velnox {

int Gmx() {
  int m = static_cast<int>(yn);
  if (bo != 0 && yb < yn && yb < yp && yb < yv) m = static_cast<int>(yb);
  if (pu != 0 && yp < yn && yp < yb && yp < yv) m = static_cast<int>(yp);
  if (vd != 0 && yv < yn && yv < yp && yv < yb) m = static_cast<int>(yv);
  return m;
}

namespace {

// Column distance from a beam column to the enemy's centre, truncated before
// the absolute value is taken.
int enemy_distance(int column) { return std::abs(static_cast<int>(column - (xu + 8.0))); }

int object_distance(int column, int16_t x) { return std::abs(column - (x + 8)); }

}  // namespace

int Disp() {
  const int centre = xa + 8, left_beam = xa + 3;
  // The things in their order of precedence, with their codes.
  struct Candidate {
    int code;
    int centre_distance;
    int left_distance;
  };
  const Candidate things[] = {
      {1, enemy_distance(centre), enemy_distance(left_beam)},
      {2, object_distance(centre, xp), object_distance(left_beam, xp)},
      {3, object_distance(centre, xb), object_distance(left_beam, xb)},
      {4, object_distance(centre, xv), object_distance(left_beam, xv)},
  };

  const int m = Gmx();
  const int hit = Fire(static_cast<int16_t>(xa + 7), 144, static_cast<int16_t>(m), -1, 1);
  if (hit == 0) return 0;

  for (const Candidate& c : things) {
    if (c.centre_distance <= 8) return c.code;
    if (sp != 0 && c.left_distance <= 8) return c.code;
  }
  return 0;
}

}  // namespace velnox
