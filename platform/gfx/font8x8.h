// The 8 x 8 face, generated at build time from a console font
// (cmake/font8x8.cmake): 256 glyphs of 8 rows, top row first, bit 7 leftmost.
#pragma once

#include <cstdint>

namespace gfx {

extern const uint8_t kFont8x8[256][8];

}  // namespace gfx
