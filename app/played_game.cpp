// The figures read from the game's state; speed and difficulty by the menus'
// values.
#include "app/played_game.h"

#include <cstring>

#include "game/flow.h"
#include "game/state.h"

namespace pc {

// Copies the game's globals into a PlayedGame and gives the menu names of its speed and
// difficulty, "?" when out of range.
const char* speed_name(int speed) {
  constexpr const char* kNames[] = {"?", "Lento", "Medio", "Rapido"};
  return speed >= 1 && speed <= 3 ? kNames[speed] : kNames[0];
}

const char* difficulty_name(int difficulty) {
  constexpr const char* kNames[] = {"?", "Facil", "Dificil"};
  return difficulty >= 1 && difficulty <= 2 ? kNames[difficulty] : kNames[0];
}

PlayedGame game_as_played(bool named) {
  PlayedGame g;
  g.score = velnox::score;
  g.enemies = velnox::die;
  g.waves = velnox::wave_number;
  for (int k = 0; k < 3; ++k) {
    // gr holds one of vel's values, not an index: a match at k = 1 gives speed 2, and no match
    // leaves 0.
    if (velnox::vel[k] == velnox::gr) g.speed = k + 1;
  }
  g.difficulty = velnox::df + 1;
  if (named) g.name.assign(velnox::hig, strnlen(velnox::hig, 3));
  return g;
}

}  // namespace pc
