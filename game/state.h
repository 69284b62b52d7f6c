// The game's state: module-level variables that live for the whole run and
// that the game's procedures share.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gfx/gfx.h"

namespace velnox {

// Objects.
extern int16_t xa;          // the ship's x (y is always 144)
extern int16_t xn;          // centre column of the enemy's path
extern float yn;            // the enemy's height along its path
extern float xu;            // the enemy's x in this frame
extern int16_t yu;          // the enemy's y in this frame
extern int16_t fg;          // 1 once this wave's enemy is destroyed
extern int16_t pu, vd, bo;  // power-up, extra life, bonus: active flags
extern int16_t xp, xv, xb;  // their x
extern float yp, yv, yb;    // their y

// Game-wide values.
extern float score;
extern float rec;             // the record
extern char hig[4];           // the record holder's name
extern int16_t nd;            // lives left
extern int16_t die;           // enemies destroyed in this game
extern int16_t sp;            // 1 while the power-up's side beams are in force
extern int16_t fr;            // 1 once the record is beaten in this game
extern int16_t gr;            // frame delay in ms
extern const int16_t vel[3];  // the three frame delays of the speed menu
extern int16_t df;            // difficulty: 0 easy, 1 hard

// Working values of a frame.
extern int8_t cd;   // keyboard flags of this frame, masked with 0x0F
extern int16_t t1;  // what the player's shot hit
extern int16_t vl;  // 1 when a shot took effect in this frame
extern int16_t ag;  // result of the enemy's beam
extern int16_t hy;  // sp kept while the enemy fires
extern int16_t kh;  // lives indicator loop counter

// Buffers and graphics set-up.
extern char n[12];   // a number of the score panel
extern char oj[40];  // the typed name line
extern gfx::textsettingstype str;
extern int16_t i, j;         // graphics driver and mode
extern int handle;           // the sprite file's handle while it is read
extern uint8_t draw[350];    // the five 16 x 16 images, 70 bytes each
extern uint8_t scr[5500];    // captured "KVO TARVELMONDI"
extern uint8_t scr2[19825];  // captured "30 anos"

// Image indexes in `draw`.
inline constexpr int kShip = 0, kEnemy = 1, kPowerUp = 2, kExtraLife = 3, kBonus = 4;
inline constexpr int kImageBytes = 70;

// Image k of the sprite table, as the graphics layer draws it.
inline std::span<const uint8_t> sprite(int k) { return {draw + kImageBytes * k, kImageBytes}; }

// Puts every variable back to its value at the start of a run.
void reset_state();

}  // namespace velnox
