// The cannon beam: painted and tested row by row, then wiped.
#pragma once

#include <cstdint>

namespace velnox {

int Fire(int16_t x, int16_t y0, int16_t y1, int16_t dy, int16_t snd);
int Os(int16_t dy, int16_t v, int16_t lim);

// One beep of the crackle: a random pitch, 300 to 799 Hz, for one millisecond.
void beep();

}  // namespace velnox
