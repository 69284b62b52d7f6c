// Build-time tool: turns an 8 x 8 console font (PSF version 1 or 2 with a
// unicode table) into a C++ source holding the 256 glyphs of the game's
// 8 x 8 face. Codes 32..126 get the ASCII glyphs and 160..255 the Latin-1
// ones, found through the font's unicode table; all other codes are blank.
//
//   mkfont8x8 FONT.psf OUTPUT.cpp
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Psf {
  uint32_t count = 0;                    // glyphs
  uint32_t bytes = 0;                    // bytes per glyph
  std::size_t glyphs = 0;                // offset of the first glyph
  std::array<uint32_t, 256> glyph_of{};  // code point (< 256) -> glyph
};

uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
         static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

void note(Psf& psf, uint32_t code_point, uint32_t glyph) {
  if (code_point < 256 && psf.glyph_of[code_point] == kNone) psf.glyph_of[code_point] = glyph;
}

// Unicode table of version 1: per glyph 16-bit code points, 0xFFFE starts
// sequences (ignored), 0xFFFF ends the glyph's entry.
bool read_table1(const std::vector<uint8_t>& d, std::size_t at, Psf& psf) {
  for (uint32_t g = 0; g < psf.count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > d.size()) return false;
      const auto u = static_cast<uint32_t>(d[at] | d[at + 1] << 8);
      at += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE)
        in_sequence = true;
      else if (!in_sequence)
        note(psf, u, g);
    }
  }
  return true;
}

// Unicode table of version 2: per glyph UTF-8 strings, 0xFE starts
// sequences (ignored), 0xFF ends the glyph's entry.
bool read_table2(const std::vector<uint8_t>& d, std::size_t at, Psf& psf) {
  for (uint32_t g = 0; g < psf.count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at >= d.size()) return false;
      const uint8_t b = d[at];
      if (b == 0xFF) {
        ++at;
        break;
      }
      if (b == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      int extra = 0;
      uint32_t u = b;
      if (b >= 0xF0) {
        extra = 3;
        u = b & 0x07u;
      } else if (b >= 0xE0) {
        extra = 2;
        u = b & 0x0Fu;
      } else if (b >= 0xC0) {
        extra = 1;
        u = b & 0x1Fu;
      }
      ++at;
      for (int k = 0; k < extra; ++k, ++at) {
        if (at >= d.size()) return false;
        u = (u << 6) | (d[at] & 0x3Fu);
      }
      if (!in_sequence) note(psf, u, g);
    }
  }
  return true;
}

bool parse(const std::vector<uint8_t>& d, Psf& psf, std::string& error) {
  psf.glyph_of.fill(kNone);
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    psf.count = (mode & 1) ? 512 : 256;
    psf.bytes = d[3];
    psf.glyphs = 4;
    if (psf.bytes != 8) return error = "not an 8 x 8 font", false;
    const std::size_t table = psf.glyphs + std::size_t{psf.count} * psf.bytes;
    if (d.size() < table) return error = "truncated glyphs", false;
    if (!(mode & 6)) return error = "no unicode table", false;
    if (!read_table1(d, table, psf)) return error = "truncated unicode table", false;
    return true;
  }
  if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    const uint32_t header = le32(d, 8), flags = le32(d, 12);
    psf.count = le32(d, 16);
    psf.bytes = le32(d, 20);
    const uint32_t height = le32(d, 24), width = le32(d, 28);
    psf.glyphs = header;
    if (width != 8 || height != 8 || psf.bytes != 8) return error = "not an 8 x 8 font", false;
    const std::size_t table = psf.glyphs + std::size_t{psf.count} * psf.bytes;
    if (psf.count > 65536 || d.size() < table) return error = "truncated glyphs", false;
    if (!(flags & 1)) return error = "no unicode table", false;
    if (!read_table2(d, table, psf)) return error = "truncated unicode table", false;
    return true;
  }
  return error = "not a PSF font", false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkfont8x8 FONT.psf OUTPUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkfont8x8: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  Psf psf;
  std::string error;
  if (!parse(data, psf, error)) {
    std::fprintf(stderr, "mkfont8x8: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  for (uint32_t c = 32; c <= 126; ++c) {
    if (psf.glyph_of[c] == kNone) {
      std::fprintf(stderr, "mkfont8x8: %s has no glyph for U+%04X\n", argv[1], c);
      return 1;
    }
  }

  std::string out;
  out += "// Generated at build time by tools/mkfont8x8; do not edit.\n";
  out += "#include \"platform/gfx/font8x8.h\"\n\nnamespace gfx {\n\n";
  out += "const uint8_t kFont8x8[256][8] = {\n";
  for (uint32_t c = 0; c < 256; ++c) {
    const bool wanted = (c >= 32 && c <= 126) || c >= 160;
    const uint32_t g = wanted ? psf.glyph_of[c] : kNone;
    out += "    {";
    for (uint32_t row = 0; row < 8; ++row) {
      const unsigned v = g == kNone ? 0u : data[psf.glyphs + std::size_t{g} * psf.bytes + row];
      char cell[8];
      std::snprintf(cell, sizeof cell, "0x%02X%s", v, row < 7 ? ", " : "");
      out += cell;
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "},  // %u\n", c);
    out += tail;
  }
  out += "};\n\n}  // namespace gfx\n";

  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::fprintf(stderr, "mkfont8x8: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
