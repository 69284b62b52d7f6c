// The emblem capture and the opening show.
#pragma once

#include <cstdint>

namespace velnox {

void GetKVO();
void intro();

// The pieces of GetKVO, in its order (GetKVO clears the screen after them).
void capture_kvo();   // "KVO TARVELMONDI" drawn and read into scr
void capture_anos();  // "30 anos" drawn, read into scr2 and inverted on screen

// The scenes of intro, in its order.
void intro_ship_paints_name();   // the ship paints "KVO TARVELMONDI" back with its beam
void intro_ship_shot_down();     // an enemy shoots the ship down
void intro_enemy_paints_anos();  // an enemy paints "30 anos" back pixel by pixel
void intro_enemy_paints_anos_column(int16_t col);  // one column of that, 0..303
void intro_curtain();  // a key wait, then the screen closes like a curtain
void intro_credits();  // the credits, until a key
void intro_title();    // the title, until a key

}  // namespace velnox
