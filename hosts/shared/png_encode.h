// Indexed PNG pictures made in memory without any library: 8 bits a pixel,
// each pixel's value its colour number in the palette, the image data
// compressed with deflate (deflate.h). The
// hosts' shots, the window's screenshots and the page's screenshot button
// all take their files from here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// The PNG file's bytes; empty when the picture cannot be written (no
// pixels, a size under 1, an empty palette or one over 256 colours, or a
// pixel naming no palette entry).
std::vector<uint8_t> encode_indexed_png(const uint8_t* pixels, int width, int height,
                                        std::span<const uint8_t[3]> palette);

// The screen shown now (shown_screen.h) as such a file.
std::vector<uint8_t> encode_shown_screen();

}  // namespace pc
