// What a host calls on the PC services: pushing keys into the keyboard
// buffer, asking whether a line is being typed, drawing the text screen it
// shows, handing over a data file from memory, and putting the services back
// to their start; and, for the front end, where a data file would be read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pc {

// The file open() would read for a data file (VELNOX.BMP): the regular file
// found first where data files are looked for; "" when there is none.
std::string data_file_path(const char* name);

// The keyboard buffer, 15 keys like the PC's; further keys are dropped.
// A key is its character code and its scan code (character 0 for extended
// keys). Returns false when the key was dropped.
bool keyboard_push(uint8_t ascii, uint8_t scan);
void keyboard_clear();
// Takes the oldest key from the buffer without the game or the input log
// seeing it (a replay being watched takes the watcher's keys so); false
// when the buffer is empty.
bool keyboard_pop(uint8_t& ascii, uint8_t& scan);

// Whether gets is reading a line (the name prompt), so that a host whose
// input has no letters can give Enter there.
bool line_being_read();

// The text-mode console as the host shows it: 80 x 25 cells.
inline constexpr int kTextCols = 80, kTextRows = 25;
// The text screen's colours: 0 black, 1 light grey.
inline constexpr uint8_t kTextPalette[2][3] = {{0x00, 0x00, 0x00}, {0xAA, 0xAA, 0xAA}};
// Draws the text screen into 640 x 200 pixels of those two colours.
void render_text_screen(uint8_t* pixels);
// Grows whenever the text screen changes.
uint64_t text_version();

// One data file held in memory: open of exactly `name` reads `bytes` (in
// text mode, as a file's) instead of looking for a file. The bytes must stay
// until the file is closed; a null or empty name forgets the file.
void set_memory_file(const char* name, std::span<const unsigned char> bytes);

// Puts every service back to its start: empty keyboard buffer, cleared
// console with the cursor home, generator seeded with 1, speaker off, files
// closed and none held in memory.
void reset_services();

}  // namespace pc
