// Indexed PNG files: the hosts' shots (the headless host's --shots, the
// window's screenshot key) and any picture of colour numbers.
#pragma once

#include <cstdint>
#include <span>

namespace pc {

// Writes any indexed picture: each pixel a palette index; true on success.
// Nothing is left behind on failure.
bool write_indexed_png(const char* path, const uint8_t* pixels, int width, int height,
                       std::span<const uint8_t[3]> palette);
// The graphics screen as a 320 x 200 indexed PNG.
bool save_png(const char* path);
// The screen shown now: the 320 x 200 graphics screen, or the 640 x 200 text
// screen.
bool save_shown_screen(const char* path);

}  // namespace pc
