// The explosion: a burst of sparks, a flashing square, a black 17 x 17 square.
#pragma once

#include <cstdint>

namespace velnox {

void Explosion(int16_t x, int16_t y);

// The pixel (px, py) of spark ray a (0..14, 24 degrees apart) at radius r
// around (x, y).
void spark_point(int16_t x, int16_t y, int a, int r, int& px, int& py);

}  // namespace velnox
