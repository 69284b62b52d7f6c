// One pass of the frame loop: motion, input, shots, lives and panel, delay.
#pragma once

#include <cstdint>

namespace velnox {

void frame();
// The falling-object step for one object.
void fall(int16_t& flag, int16_t x, float& y, int image);
// The ship: reads the flags into cd and moves the ship one pixel.
void move_ship();
// Draws image k of the sprite table at (x, y) in XOR mode.
void xor_image(int x, int y, int k);

}  // namespace velnox
