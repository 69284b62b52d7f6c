// The page's built-in data (a browser has no files): VELNOX.BMP and the four
// stroked fonts' .jhf text, generated into the build from the same files the
// desktop reads.
#pragma once

#include <span>

namespace pc {

std::span<const unsigned char> web_bmp();
// Stroked font 1..4 (triplex, small, sans-serif, gothic); empty for others.
std::span<const unsigned char> web_font(int number);

// Hands them to the services: VELNOX.BMP as the file held in memory, the
// fonts as loaded fonts. After every reset of the services and graphics.
void install_web_data();

}  // namespace pc
