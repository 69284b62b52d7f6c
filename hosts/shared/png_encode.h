// Indexed PNG pictures made in memory without any library: 8 bits a pixel,
// each pixel's value its colour number in the palette, the image data in
// stored (uncompressed) deflate blocks. The page's screenshot button uses it;
// the files decode like the desktop's shots, pixel for pixel.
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

// The screen shown now as colour numbers and their palette: the 320 x 200
// graphics screen itself, or the 640 x 200 text screen drawn into `text`.
// Both kinds of shot take this picture.
struct ShownPicture {
  const uint8_t* pixels;
  int width, height;
  std::span<const uint8_t[3]> palette;
};
ShownPicture shown_picture(std::vector<uint8_t>& text);

// The screen shown now (shown_picture) in the same form.
std::vector<uint8_t> encode_shown_screen();

}  // namespace pc
