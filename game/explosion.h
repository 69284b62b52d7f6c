// The explosion: a burst of sparks, a flashing square, a black 17 x 17 square.
#pragma once

#include <cstdint>

namespace velnox {

void Explosion(int16_t x, int16_t y);

}  // namespace velnox
