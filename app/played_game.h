// A finished game's figures as the game's own variables hold them at its
// end: what a kept game lists and what a replay is checked to reach.
#pragma once

#include <string>

namespace pc {

// The game a replay played, from the game's own variables at its end.
struct PlayedGame {
  float score = 0.0f;
  int enemies = 0;
  int waves = 0;
  int speed = 0;       // 1 Lento, 2 Medio, 3 Rapido
  int difficulty = 0;  // 1 Facil, 2 Dificil
  std::string name;    // the name typed at the record's prompt, if one was
};

// The speed and difficulty as the menus name them ("Medio", "Facil").
const char* speed_name(int speed);
const char* difficulty_name(int difficulty);
// The game's final state (flow.h's before_round): speed and difficulty
// from gr and df, the name from hig when `named`.
PlayedGame game_as_played(bool named);

}  // namespace pc
