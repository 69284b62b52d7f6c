// Centred text and the key wait that every screen uses.
#pragma once

#include <cstdint>

namespace velnox {

// Draws text centred on the screen's width at row y in the given font and
// size, which stay selected; returns the text's width.
int16_t gprintf(const char* text, int16_t y, int16_t font, int16_t size);
// Waits for one key; Ctrl-C ends the program with status 0.
void Pause();

}  // namespace velnox
