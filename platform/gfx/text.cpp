// Text: the five text settings, measuring and drawing in the 8 x 8 face and
// in the stroked fonts, horizontally or a quarter turn counter-clockwise.
//
// Sizes of the stroked fonts are given as the height of their capitals in
// pixels; the glyphs are scaled evenly so that "H" is that many rows high.
// Each character's cell has room above the capitals, half the cap height,
// for accents, brackets and the like: the cell runs from that room down to
// the baseline. textheight is the cell's height whatever the text, and the
// text's box is textwidth x textheight: top justification puts the top of
// the room on y, centre justification centres the cell, bottom justification
// puts the baseline on row y. Descenders hang below the box.
//
// A stroked font that cannot be loaded (or an unknown font number) is
// replaced by the 8 x 8 face at size 1: the settings then hold font 0 size 1,
// so gettextsettings, the measures and the drawing all agree. Sizes are taken
// into 1..10, any non-zero direction is 1, unknown justifications are
// left/top. Characters a stroked font has no glyph for take no room.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/gfx/font8x8.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/hershey.h"

namespace gfx {

namespace {

constexpr int kMinSize = 1, kMaxSize = 10;

// Cap height in pixels of sizes 1..10. Triplex, sans-serif and gothic share
// one table; the small font is the smaller one it is named for.
constexpr int kCapHeight[kMaxSize] = {11, 14, 16, 20, 30, 36, 42, 48, 56, 64};
constexpr int kSmallCapHeight[kMaxSize] = {7, 9, 11, 14, 20, 24, 28, 32, 38, 44};

// Room above the capitals: half the cap height, rounded up.
constexpr int room_above(int cap) { return (cap + 1) / 2; }

struct Settings {
  int font = kDefaultFont;
  int direction = 0;
  int size = 1;
  int horiz = kLeftText;
  int vert = kTopText;
};
Settings g_text;

// What the current settings draw with: the 8 x 8 face at `size`, or a
// stroked font scaled to capitals of `cap` pixels under `room` pixels.
struct Face {
  const hershey::Font* stroked = nullptr;
  int size = 1;      // 8 x 8 face
  int cap = 8;       // pixels
  int room = 0;      // pixels above the capitals (stroked)
  double scale = 1;  // pixels per font unit (stroked)
  int cell() const { return room + cap; }
};

int cap_height(int font, int size) {
  return (font == kSmallFont ? kSmallCapHeight : kCapHeight)[size - 1];
}

// A stroked font that cannot be had is replaced by the 8 x 8 face at size 1,
// and the settings say so from then on.
Face current_face() {
  Face f;
  if (g_text.font != kDefaultFont) {
    f.stroked = hershey::font(g_text.font);
    if (f.stroked == nullptr) {
      g_text.font = kDefaultFont;
      g_text.size = 1;
    }
  }
  if (f.stroked == nullptr) {
    f.size = g_text.size;
    f.cap = 8 * g_text.size;
    return f;
  }
  f.cap = cap_height(g_text.font, g_text.size);
  f.room = room_above(f.cap);
  f.scale = (f.cap - 1) / static_cast<double>(f.stroked->baseline - f.stroked->cap_top);
  return f;
}

long long units_of(const hershey::Font& font, const char* s) {
  long long units = 0;
  for (; *s != '\0'; ++s) {
    const hershey::Glyph* g = font.glyph(static_cast<unsigned char>(*s));
    if (g != nullptr) units += g->right - g->left;
  }
  return units;
}

long long width_of(const Face& f, const char* s) {
  if (f.stroked == nullptr) return 8LL * f.size * static_cast<long long>(std::strlen(s));
  return std::llround(static_cast<double>(units_of(*f.stroked, s)) * f.scale);
}

int to_int(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

long long round_px(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

// Maps a point of the text's own frame (tx along the text, ty down from
// the top of its box) to the screen. A vertical text reads upwards with the
// tops of its letters to the left, so its first character is at the bottom.
struct Frame {
  long long left, top, length;  // box corner on the screen; box length along the text
  bool vertical;
  long long sx(long long tx, long long ty) const { return vertical ? left + ty : left + tx; }
  long long sy(long long tx, long long ty) const {
    return vertical ? top + length - 1 - tx : top + ty;
  }
};

Frame place(int x, int y, long long width, long long height) {
  Frame fr{};
  fr.vertical = g_text.direction != 0;
  fr.length = width;
  const long long bw = fr.vertical ? height : width;
  const long long bh = fr.vertical ? width : height;
  switch (g_text.horiz) {
    case kCenterText:
      fr.left = x - bw / 2;
      break;
    case kRightText:
      fr.left = x - bw + 1;
      break;
    default:
      fr.left = x;
      break;
  }
  switch (g_text.vert) {
    case kBottomText:
      fr.top = y - bh + 1;
      break;
    case kTopText:
      fr.top = y;
      break;
    default:
      fr.top = y - bh / 2;
      break;
  }
  return fr;
}

bool fits_int(long long v) { return v >= INT_MIN && v <= INT_MAX; }

void draw_8x8(const Frame& fr, int size, const char* s, int color) {
  long long pen = 0;
  for (; *s != '\0'; ++s, pen += 8LL * size) {
    const uint8_t* rows = glyph8x8(static_cast<unsigned char>(*s));
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (!(rows[r] & (0x80 >> c))) continue;
        for (int j = 0; j < size; ++j) {
          for (int i = 0; i < size; ++i) {
            const long long tx = pen + c * size + i, ty = r * size + j;
            const long long x = fr.sx(tx, ty), y = fr.sy(tx, ty);
            if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
              putpixel(static_cast<int>(x), static_cast<int>(y), color);
          }
        }
      }
    }
  }
}

void draw_stroked(const Frame& fr, const Face& f, const char* s) {
  const hershey::Font& font = *f.stroked;
  long long pen = 0;  // font units
  for (; *s != '\0'; ++s) {
    const hershey::Glyph* g = font.glyph(static_cast<unsigned char>(*s));
    if (g == nullptr) continue;
    bool down = false;
    long long px = 0, py = 0;
    for (uint32_t k = 0; k < g->count; ++k) {
      const hershey::Point p = font.points[g->first + k];
      if (p.x == hershey::kPenUp) {
        down = false;
        continue;
      }
      const long long tx = round_px(static_cast<double>(pen + p.x - g->left) * f.scale);
      const long long ty = f.room + round_px(static_cast<double>(p.y - font.cap_top) * f.scale);
      const long long x = fr.sx(tx, ty), y = fr.sy(tx, ty);
      // A stroke of one point is a dot; the next point joins it by a line.
      const bool next_joins =
          k + 1 < g->count && font.points[g->first + k + 1].x != hershey::kPenUp;
      if (fits_int(x) && fits_int(y)) {
        if (down) {
          line(static_cast<int>(px), static_cast<int>(py), static_cast<int>(x),
               static_cast<int>(y));
        } else if (!next_joins) {
          line(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y));
        }
      }
      px = x;
      py = y;
      down = true;
    }
    pen += g->right - g->left;
  }
}

}  // namespace

const uint8_t* glyph8x8(unsigned char c) { return kFont8x8[c]; }

void settextstyle(int font, int direction, int size) {
  g_text.direction = direction != 0 ? 1 : 0;
  g_text.size = std::clamp(size, kMinSize, kMaxSize);
  g_text.font = font;
  if (font == kDefaultFont) return;
  if (hershey::font(font) == nullptr) {
    g_text.font = kDefaultFont;
    g_text.size = 1;
  }
}

void settextjustify(int horiz, int vert) {
  g_text.horiz = horiz >= kLeftText && horiz <= kRightText ? horiz : kLeftText;
  g_text.vert = vert >= kBottomText && vert <= kTopText ? vert : kTopText;
}

void gettextsettings(textsettingstype* rec) {
  if (rec == nullptr) return;
  current_face();  // a font lost since it was selected shows as its replacement
  rec->font = static_cast<int16_t>(g_text.font);
  rec->direction = static_cast<int16_t>(g_text.direction);
  rec->charsize = static_cast<int16_t>(g_text.size);
  rec->horiz = static_cast<int16_t>(g_text.horiz);
  rec->vert = static_cast<int16_t>(g_text.vert);
}

int textwidth(const char* s) {
  if (s == nullptr) return 0;
  return to_int(width_of(current_face(), s));
}

int textheight(const char* s) {
  (void)s;  // every text of a font and size is as high as its cell
  return current_face().cell();
}

void outtextxy(int x, int y, const char* text) {
  if (text == nullptr || *text == '\0') return;
  const Face f = current_face();
  const Frame fr = place(x, y, width_of(f, text), f.cell());
  if (f.stroked == nullptr)
    draw_8x8(fr, f.size, text, getcolor());
  else
    draw_stroked(fr, f, text);
}

}  // namespace gfx
