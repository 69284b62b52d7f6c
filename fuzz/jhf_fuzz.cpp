// A stroked font from any bytes: the .jhf reader straight from memory, then
// the same bytes as the font files that the graphics layer loads through its
// search path, with text drawn in both directions, every size and every
// justification, at places on the screen and far off it. A font the reader
// refuses must fall back to the 8 x 8 face; one it takes must be used.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/hershey.h"

namespace {

namespace vf = velnox_fuzz;
namespace hf = gfx::hershey;

struct Place {
  int x, y;
};
constexpr Place kPlaces[] = {{0, 0}, {160, 100}, {319, 199}, {-60, 250}, {300, -40}, {5, 190}};

void check_font(const hf::Font& font) {
  vf::check(font.cap_top < font.baseline, "a font without height");
  for (int c = hf::kFirstChar; c < hf::kFirstChar + hf::kGlyphs; ++c) {
    const hf::Glyph* g = font.glyph(static_cast<unsigned char>(c));
    if (g == nullptr) continue;
    vf::check(g->left <= g->right, "a glyph with its bounds the wrong way round");
    vf::check(static_cast<uint64_t>(g->first) + g->count <= font.points.size(),
              "a glyph's points run past the font's");
  }
}

// Ten characters for each size, so that the sizes together draw them all.
std::string text_for(int size) {
  std::string s;
  for (int k = 0; k < 10; ++k) s += static_cast<char>(32 + (size * 10 + k) % 95);
  return s;
}

void draw_all(int font, bool usable) {
  for (int dir = 0; dir <= 1; ++dir) {
    for (int size = 1; size <= 10; ++size) {
      gfx::settextstyle(font, dir, size);
      gfx::textsettingstype t{};
      gfx::gettextsettings(&t);
      vf::check(t.font == (usable ? font : 0), "the font in force is not the one expected");
      gfx::settextjustify(size % 3, (size / 3) % 3);
      const std::string text = text_for(size);
      vf::check(gfx::textwidth(text.c_str()) >= 0, "a negative text width");
      vf::check(gfx::textheight(text.c_str()) > 0, "a text without height");
      for (const Place& p : kPlaces) gfx::outtextxy(p.x, p.y, text.c_str());
    }
  }
  // Characters outside the font's range take no room and draw nothing.
  gfx::settextstyle(font, 0, 4);
  gfx::outtextxy(10, 10, "\x7f\x80\xff\x1f");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hf::Font font;
  const bool usable = hf::parse_jhf(text, font);
  if (usable) check_font(font);

  // The same bytes as the triplex and small fonts' files.
  vf::write_file(vf::scratch() / hf::file_name(gfx::kTriplexFont), data, size);
  vf::write_file(vf::scratch() / hf::file_name(gfx::kSmallFont), data, size);
  gfx::reset_graphics();
  gfx::set_font_path(vf::scratch().c_str());
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  // The layer reads files of up to 1 MB.
  const bool loads = usable && size <= (std::size_t{1} << 20);
  draw_all(gfx::kTriplexFont, loads);
  draw_all(gfx::kSmallFont, loads);
  const uint8_t* screen = gfx::screen();
  for (int k = 0; k < gfx::kWidth * gfx::kHeight; ++k) vf::check(screen[k] <= 3, "a pixel outside the four colours");
  gfx::closegraph();
  return 0;
}
