// The screen a host shows: the 320 x 200 graphics screen while graphics are
// open, else the 640 x 200 picture of the 80 x 25 text screen. Every host
// (the window, the headless shots, the page) asks here which one it is, how
// large it is, in which colours, and whether it changed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/host_services.h"

namespace pc {

// The text screen's picture: 8 x 8 pixels a cell.
inline constexpr int kTextCell = 8;
inline constexpr int kTextWidth = kTextCols * kTextCell, kTextHeight = kTextRows * kTextCell;

// Whether the graphics screen is the one shown.
bool graphics_shown();

// Grows whenever the shown screen changes, and differs between the two
// screens: a switch from one to the other is a change too.
uint64_t shown_version();

// The shown screen as colour numbers, row after row, and their palette.
struct ShownScreen {
  const uint8_t* pixels;
  int width, height;
  bool graphics;
  std::span<const uint8_t[3]> palette;
};
// The graphics screen itself, or the text screen drawn into `text` (which
// keeps its size between calls, so a caller that keeps it allocates once).
ShownScreen shown_screen(std::vector<uint8_t>& text);

}  // namespace pc
