// What the PC services share among themselves and show to tests beside the
// operations of pc.h.
#pragma once

#include <cstdint>

namespace pc {

// Start values of each service; reset_services calls them all.
void reset_console();
void reset_keyboard();
void reset_random();
void reset_speaker();
void reset_files();

// The one place key codes are read from the buffer (getch and gets): tells
// the host, waits while the buffer is empty, splits extended keys into 0 and
// their scan code.
int next_key_code();

// getch calls and sound calls since the last reset.
int getch_calls();
int sound_calls();

// The console cursor, 0-based, in the grid in force.
struct CursorPos {
  int row;
  int col;
};
CursorPos console_cursor();
// The character in a cell of the text screen (a space when blank).
char text_cell(int row, int col);

}  // namespace pc
