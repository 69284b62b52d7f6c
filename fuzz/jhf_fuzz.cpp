// A stroked font from any bytes, taken from memory by the font cache as the
// triplex font (through the .jhf reader and the limit its file would meet),
// then text drawn with it and with the small font. The small font is either
// not found (and replaced by the 8 x 8 face) or read through the search path
// from a file written once at the start. The texts, fonts, directions,
// sizes, justifications and places come from the input's last bytes: in
// both directions, at places on the screen and far off it. A font the reader
// refuses must fall back to the 8 x 8 face; one it takes must be used.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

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

// A folder made once, holding a small font file that every character can
// be drawn with, and removed at exit. Its path, after a missing folder and
// an empty entry, is the search path when the small font is to be found.
std::string g_found_path;

void make_font_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velnox-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("velnox fuzz: cannot make a folder for the font file");
    std::abort();
  }
  static std::string folder;
  folder = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  // Every glyph a stroke down to the right, in a 16-unit cell.
  std::string font;
  for (int c = hf::kFirstChar; c <= '~'; ++c)
    font += "  " + std::to_string(c + 100) + "  3JZNFVV\n";
  const std::string file = dir + "/" + hf::file_name(gfx::kSmallFont);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr || std::fwrite(font.data(), 1, font.size(), f) != font.size() ||
      std::fclose(f) != 0) {
    std::perror(file.c_str());
    std::abort();
  }
  g_found_path = "/nonexistent/velnox-fonts::" + dir;
}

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

Place choose_place(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return kPlaces[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kPlaces) - 1)];
    case 1: {
      const int x = in.ConsumeIntegralInRange(-100, gfx::kWidth + 100);
      return {x, in.ConsumeIntegralInRange(-100, gfx::kHeight + 100)};
    }
    default: {
      const int x = in.ConsumeIntegral<int>();
      return {x, in.ConsumeIntegral<int>()};
    }
  }
}

// One text drawn in settings the input chooses. `loaded` is the triplex
// font the cache took, or nullptr; `small` whether the small font's file
// is on the search path.
void draw_one(FuzzedDataProvider& in, const hf::Font* loaded, bool small) {
  const int font = in.ConsumeBool() ? gfx::kTriplexFont : gfx::kSmallFont;
  const bool usable = font == gfx::kTriplexFont ? loaded != nullptr : small;
  const int direction = in.ConsumeIntegralInRange(0, 2);
  const int size = in.ConsumeIntegralInRange(0, 11);
  gfx::settextstyle(font, direction, size);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  vf::check(t.font == (usable ? font : 0), "the font in force is not the one expected");
  gfx::settextjustify(in.ConsumeIntegralInRange(-1, 3), in.ConsumeIntegralInRange(-1, 3));
  // Up to ten characters, any byte but zero: those outside the font's range
  // take no room and draw nothing.
  std::string text;
  const std::size_t length = in.ConsumeIntegralInRange(1, 10);
  while (text.size() < length) text.push_back(static_cast<char>(in.ConsumeIntegralInRange(1, 255)));
  vf::check(gfx::textwidth(text.c_str()) >= 0, "a negative text width");
  vf::check(gfx::textheight(text.c_str()) > 0, "a text without height");
  if (usable && font == gfx::kTriplexFont)
    vf::check(gfx::textwidth("\x80\xff\x1f") == 0, "characters outside the font took room");
  const Place p = choose_place(in);
  gfx::outtextxy(p.x, p.y, text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_font_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FuzzedDataProvider in(data, size);
  gfx::reset_graphics();
  // The small font's file on the search path, or no folder at all: the
  // triplex font is only ever the one given from memory.
  const bool small = in.ConsumeBool();
  gfx::set_font_path(small ? g_found_path.c_str() : "");
  const hf::Font* loaded = hf::load_font(gfx::kTriplexFont, text);
  if (loaded != nullptr) check_font(*loaded);
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");

  const int texts = in.ConsumeIntegralInRange(1, 6);
  for (int k = 0; k < texts; ++k) draw_one(in, loaded, small);
  vf::check(vf::none_above(gfx::screen(), std::size_t{gfx::kWidth} * gfx::kHeight, 3),
            "a pixel outside the four colours");
  gfx::closegraph();
  return 0;
}
