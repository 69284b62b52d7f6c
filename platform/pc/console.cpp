// The console: an 80 x 25 text screen in text mode; in graphics mode the
// same console writes 8 x 8 characters onto the graphics screen in a
// 40 x 25 grid, colour 3, each on an opaque black cell as the PC does.
// One cursor serves both, kept inside the grid in force.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/input_log.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace pc {
namespace {

constexpr int kGraphicsCols = 40, kGraphicsRows = 25;
constexpr int kCell = 8;
constexpr int kConsoleColour = 3;

// The 8 pixels of each glyph row, leftmost first, 0 or 1 a byte.
constexpr auto kRowPixels = [] {
  std::array<std::array<uint8_t, kCell>, 256> rows{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < kCell; ++x) rows[bits][x] = static_cast<uint8_t>((bits >> (7 - x)) & 1);
  return rows;
}();

enum class Escape { kNone, kStart, kParams };

struct Console {
  std::array<std::array<char, kTextCols>, kTextRows> cells;
  int row = 0, col = 0;
  Escape escape = Escape::kNone;
  std::string params;  // of the escape sequence being read
  uint64_t version = 0;

  Console() {
    for (auto& r : cells) r.fill(' ');
  }
};

Console console;
bool line_read = false;  // gets is reading a line

bool graphics() { return gfx::graphics_open(); }
int cols() { return graphics() ? kGraphicsCols : kTextCols; }
int rows() { return graphics() ? kGraphicsRows : kTextRows; }

void touched() {
  if (!graphics()) ++console.version;
}

void clamp_cursor() {
  console.row = std::clamp(console.row, 0, rows() - 1);
  console.col = std::clamp(console.col, 0, cols() - 1);
}

void draw_cell(int row, int col, unsigned char c) {
  if (!graphics()) {
    console.cells[row][col] = static_cast<char>(c);
    return;
  }
  const uint8_t* glyph = gfx::glyph8x8(c);
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      const bool on = (glyph[y] >> (7 - x)) & 1;
      gfx::putpixel(col * kCell + x, row * kCell + y, on ? kConsoleColour : 0);
    }
  }
}

void scroll_up() {
  if (!graphics()) {
    std::copy(console.cells.begin() + 1, console.cells.end(), console.cells.begin());
    console.cells[kTextRows - 1].fill(' ');
    return;
  }
  // One text row of pixels up; the new bottom row is black.
  gfx::scroll_up(kCell);
}

void new_line() {
  console.col = 0;
  if (++console.row >= rows()) {
    scroll_up();
    console.row = rows() - 1;
  }
}

// ESC [ row ; col f (or H): the cursor to that cell, counted from 1.
void move_cursor(const std::string& params) {
  int values[2] = {1, 1};
  std::size_t k = 0;
  int index = 0;
  while (index < 2) {
    int v = 0;
    bool any = false;
    while (k < params.size() && params[k] >= '0' && params[k] <= '9') {
      v = std::min(v * 10 + (params[k] - '0'), 10000);
      any = true;
      ++k;
    }
    if (any && v > 0) values[index] = v;
    if (k >= params.size() || params[k] != ';') break;
    ++k;
    ++index;
  }
  console.row = values[0] - 1;
  console.col = values[1] - 1;
  clamp_cursor();
  touched();
}

void put_char(unsigned char c) {
  switch (c) {
    case '\n':
      new_line();
      return;
    case '\r':
      console.col = 0;
      return;
    case '\b':
      if (console.col > 0) --console.col;
      return;
    case '\t':
      console.col = (console.col / 8 + 1) * 8;
      if (console.col >= cols()) new_line();
      return;
    case '\a':
      return;
    default:
      break;
  }
  draw_cell(console.row, console.col, c);
  if (++console.col >= cols()) new_line();
}

void write(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (console.escape) {
      case Escape::kNone:
        if (c == 0x1B) {
          console.escape = Escape::kStart;
        } else {
          clamp_cursor();
          put_char(c);
        }
        break;
      case Escape::kStart:
        // ESC [ opens a sequence; ESC with anything else is dropped.
        console.escape = c == '[' ? Escape::kParams : Escape::kNone;
        console.params.clear();
        break;
      case Escape::kParams:
        if (c >= 0x40 && c <= 0x7E) {
          if (c == 'f' || c == 'H') move_cursor(console.params);
          console.escape = Escape::kNone;
        } else if (console.params.size() < 32) {
          console.params.push_back(static_cast<char>(c));
        }
        break;
    }
  }
  touched();
}

void echo(std::string_view text) {
  write(text);
  host().console_output(text);
}

// Backspace as the console echoes it: back one cell, blank it, stay there.
void erase_last() {
  clamp_cursor();
  if (console.col > 0) {
    --console.col;
  } else if (console.row > 0) {
    --console.row;
    console.col = cols() - 1;
  }
  draw_cell(console.row, console.col, ' ');
  touched();
  host().console_output("\b \b");
}

}  // namespace

void reset_console() {
  for (auto& r : console.cells) r.fill(' ');
  console.row = 0;
  console.col = 0;
  console.escape = Escape::kNone;
  console.params.clear();
  ++console.version;
  line_read = false;
}

bool line_being_read() { return line_read; }

void printf(const char* text) {
  if (text == nullptr) return;
  echo(text);
}

char* gets(char* buf, std::size_t size) {
  if (buf == nullptr) return nullptr;
  const std::size_t limit = size > 0 ? size - 1 : 0;
  std::size_t n = 0;
  if (InputLog* r = input_log()) r->begin_line(limit);
  // Set while the keys are read, also when the run ends meanwhile.
  struct Reading {
    Reading() { line_read = true; }
    ~Reading() { line_read = false; }
  } reading;
  for (;;) {
    const int code = next_key_code();
    if (code == 0) {
      next_key_code();  // an extended key: both codes ignored
      continue;
    }
    if (code == 13) {
      echo("\n");
      break;
    }
    if (code == 8) {
      if (n > 0) {
        --n;
        erase_last();
      }
      continue;
    }
    if (code < 32 || code > 126 || n >= limit) continue;
    buf[n++] = static_cast<char>(code);
    const char typed[2] = {static_cast<char>(code), 0};
    echo(typed);
  }
  if (size > 0) buf[n] = 0;
  if (InputLog* r = input_log()) r->end_line();
  return buf;
}

CursorPos console_cursor() {
  clamp_cursor();
  return CursorPos{console.row, console.col};
}

char text_cell(int row, int col) {
  if (row < 0 || row >= kTextRows || col < 0 || col >= kTextCols) return ' ';
  return console.cells[row][col];
}

uint64_t text_version() { return console.version; }

void render_text_screen(uint8_t* pixels) {
  constexpr int width = kTextCols * kCell;
  // The cursor, shown in text mode only: an underline in its cell's two bottom rows.
  const bool cursor = !graphics();
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextCols; ++col) {
      const uint8_t* glyph = gfx::glyph8x8(static_cast<unsigned char>(console.cells[row][col]));
      const bool here = cursor && row == console.row && col == console.col;
      uint8_t* out = pixels + row * kCell * width + col * kCell;
      for (int y = 0; y < kCell; ++y, out += width)
        std::memcpy(out, kRowPixels[here && y >= 6 ? 0xFF : glyph[y]].data(), kCell);
    }
  }
}

}  // namespace pc
