// One pass of the frame loop: motion, input, shots, lives and panel, delay.
#pragma once

#include <cstdint>

namespace velnox {

void frame();
// The falling-object step for one object.
void fall(int16_t& flag, int16_t x, float& y, int image);
// Frame step 9: read the flags into cd and move the ship.
void move_ship();
// Draws image k of the sprite table at (x, y) in XOR mode.
void xor_image(int x, int y, int k);

}  // namespace velnox
