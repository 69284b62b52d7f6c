// Stroked fonts in the Hershey .jhf text format: a small reader of our own,
// the search path for the font files, and a cache that loads each font the
// first time it is wanted.
//
// A .jhf file holds one glyph per line, in character order from 32: a 5-char
// glyph number, a 3-char count of coordinate pairs, then the pairs, each
// coordinate a character whose value minus 'R' is the offset. The first pair
// is the glyph's left and right bound; " R" lifts the pen. A glyph's pairs
// may continue on the following line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx::hershey {

inline constexpr int kFirstChar = 32;
inline constexpr int kGlyphs = 96;  // characters 32..127

struct Point {
  int8_t x, y;  // font units; y grows downwards
};
inline constexpr int8_t kPenUp = INT8_MIN;  // a Point with x == kPenUp lifts the pen

struct Glyph {
  int16_t left = 0, right = 0;  // bounds; the advance is right - left
  uint32_t first = 0;           // first point in Font::points
  uint32_t count = 0;           // points, pen-ups included
  bool present = false;
};

struct Font {
  std::array<Glyph, kGlyphs> glyphs{};
  std::vector<Point> points;
  int cap_top = 0;   // top row of the capital H, in font units
  int baseline = 0;  // bottom row of the capital H

  // The glyph of character c, or nullptr when the font has none.
  const Glyph* glyph(unsigned char c) const {
    if (c < kFirstChar || c >= kFirstChar + kGlyphs) return nullptr;
    const Glyph& g = glyphs[c - kFirstChar];
    return g.present ? &g : nullptr;
  }
};

// Reads .jhf text into `out`. Fails on anything that is not a usable font:
// a malformed line, data ending inside a glyph, a character outside the
// printable range, fewer glyphs than characters 32..126, or no ink in "H".
// Never reads outside `text`.
bool parse_jhf(std::string_view text, Font& out);

// The file of stroked font 1..4 (triplex, small, sans-serif, gothic);
// nullptr for any other number.
const char* file_name(int font);

// Stroked font 1..4, loaded through the search path on first use and kept;
// nullptr when it cannot be found or parsed (the failure is kept too, until
// the path changes).
const Font* font(int number);
// The file stroked font 1..4 is (or would be) read from; "" when the search
// path holds none.
std::string font_file(int number);

// Stroked font 1..4 from .jhf text in memory instead of its file, kept as a
// loaded file is (until the path changes). Refused, as its file would be,
// when the reader refuses the text or it is longer than a font file may be
// (1 MiB): the failure is kept, and nullptr comes back.
const Font* load_font(int number, std::string_view text);

}  // namespace gfx::hershey
