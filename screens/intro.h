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
void intro_scene1();  // the ship paints "KVO TARVELMONDI"
void intro_scene2();  // the ship is shot down
void intro_scene3();  // the enemy paints "30 anos"
void intro_scene3_step(int16_t col);  // one column of scene 3, 0..303
void intro_scene4();  // key wait and curtain
void intro_scene5();  // credits
void intro_scene6();  // title

}  // namespace velnox
