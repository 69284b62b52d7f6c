// The screen and its pixel operations: pixels, bars, lines and images, the
// open/closed state and the palette. Every operation touches only the pixels
// it draws and allocates nothing.
#include "platform/gfx/gfx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gfx {

const uint8_t kPalette[4][3] = {
    {0x00, 0x00, 0x00},  // 0 black
    {0x55, 0xFF, 0x55},  // 1 light green
    {0xFF, 0x55, 0x55},  // 2 light red
    {0xFF, 0xFF, 0x55},  // 3 yellow
};

namespace {

uint8_t g_screen[kHeight][kWidth];
uint64_t g_version = 0;
uint64_t g_row_version[kHeight] = {};
bool g_open = false;
uint8_t g_color = 3;
uint8_t g_fill = 3;

// A drawing may have changed rows top..bottom (clipped to the screen): the
// screen's version grows and those rows take it.
void changed(long long top, long long bottom) {
  ++g_version;
  const long long lo = std::max(top, 0LL), hi = std::min(bottom, kHeight - 1LL);
  for (long long y = lo; y <= hi; ++y) g_row_version[y] = g_version;
}

inline bool on_screen(long long x, long long y) {
  return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
}

inline void plot(long long x, long long y, uint8_t c) {
  if (on_screen(x, y)) g_screen[y][x] = c;
}

// A straight line by the midpoint rule, both ends included. The pixels are
// those of the line walked from its left end (from its top end when it is
// steeper than 45 degrees), so both orders of the ends give the same line.
// Only the steps whose major coordinate lies on the screen are walked, so a
// line reaching far off the screen costs no more than one across it.
void draw_line(long long x1, long long y1, long long x2, long long y2, uint8_t c) {
  long long adx = std::llabs(x2 - x1);
  long long ady = std::llabs(y2 - y1);
  const bool x_major = adx >= ady;
  if (!x_major) {
    std::swap(x1, y1);
    std::swap(x2, y2);
    std::swap(adx, ady);
  }
  // Now the major coordinate is "x" (screen x or y as x_major says).
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const long long major_limit = x_major ? kWidth - 1 : kHeight - 1;
  const long long sy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
  const long long lo = std::max(0LL, -x1);
  const long long hi = std::min(adx, major_limit - x1);
  if (lo > hi) return;
  if (adx == 0) {
    if (x_major)
      plot(x1, y1, c);
    else
      plot(y1, x1, c);
    return;
  }
  // Minor offset at step i: floor((2·i·ady + adx) / (2·adx)), kept as a
  // quotient and remainder that are carried from step to step.
  const long long den = 2 * adx;
  __extension__ typedef __int128 wide;
  const wide start = static_cast<wide>(2) * lo * ady + adx;
  long long q = static_cast<long long>(start / den);
  long long r = static_cast<long long>(start % den);
  for (long long i = lo; i <= hi; ++i) {
    const long long mx = x1 + i;
    const long long my = y1 + sy * q;
    if (x_major)
      plot(mx, my, c);
    else
      plot(my, mx, c);
    r += 2 * ady;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
}

// One image row onto the screen: 2 bits a pixel, leftmost in the high bits.
template <typename Op>
void put_row(uint8_t* dst, const uint8_t* src, long long w, Op op) {
  for (long long i = 0; i < w; ++i) {
    const int shift = 6 - 2 * static_cast<int>(i & 3);
    dst[i] = op(dst[i], static_cast<uint8_t>((src[i >> 2] >> shift) & 3));
  }
}

uint16_t word_at(std::span<const uint8_t> image, std::size_t at) {
  return static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
}

}  // namespace

void initgraph(int16_t* driver, int16_t* mode, const char* path) {
  (void)path;  // the fonts are found through set_font_path
  // Asked to detect, the answer is the one mode there is: CGA 320 x 200.
  if (driver != nullptr && *driver == 0) {
    *driver = 1;
    if (mode != nullptr) *mode = 0;
  }
  g_open = true;
  cleardevice();
  setcolor(3);
  setfillstyle(1, 3);
  settextstyle(kDefaultFont, 0, 1);
  settextjustify(kLeftText, kTopText);
}

void closegraph() {
  if (g_open) {
    g_open = false;
    ++g_version;
  }
}

bool graphics_open() { return g_open; }

void reset_graphics() {
  g_open = false;
  set_font_path(nullptr);
  cleardevice();
  setcolor(3);
  setfillstyle(1, 3);
  settextstyle(kDefaultFont, 0, 1);
  settextjustify(kLeftText, kTopText);
}

void cleardevice() {
  std::memset(g_screen, 0, sizeof g_screen);
  changed(0, kHeight - 1);
}

void setcolor(int c) { g_color = static_cast<uint8_t>(c & 3); }

int getcolor() { return g_color; }

void setfillstyle(int pattern, int c) {
  (void)pattern;  // every fill is solid
  g_fill = static_cast<uint8_t>(c & 3);
}

void bar(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kWidth - 1);
  bottom = std::min(bottom, kHeight - 1);
  if (left > right || top > bottom) return;
  const auto n = static_cast<std::size_t>(right - left + 1);
  for (int y = top; y <= bottom; ++y) std::memset(&g_screen[y][left], g_fill, n);
  changed(top, bottom);
}

void line(int x1, int y1, int x2, int y2) {
  draw_line(x1, y1, x2, y2, g_color);
  changed(std::min(y1, y2), std::max(y1, y2));
}

void putpixel(int x, int y, int c) {
  if (!on_screen(x, y)) return;
  g_screen[y][x] = static_cast<uint8_t>(c & 3);
  changed(y, y);
}

int getpixel(int x, int y) { return on_screen(x, y) ? g_screen[y][x] : 0; }

void scroll_up(int rows) {
  if (rows <= 0) return;
  rows = std::min(rows, kHeight);
  // From the top down, `rows` rows at a time: each block's source is the
  // block just below it, so no copy overlaps its own source.
  for (int y = 0; y + rows < kHeight; y += rows) {
    const int n = std::min(rows, kHeight - rows - y);
    std::memcpy(g_screen[y], g_screen[y + rows], static_cast<std::size_t>(n) * kWidth);
  }
  std::memset(&g_screen[kHeight - rows][0], 0, static_cast<std::size_t>(rows) * kWidth);
  changed(0, kHeight - 1);
}

void putimage(int x, int y, std::span<const uint8_t> image, int op) {
  if (image.size() < 4 || op < kCopyPut || op > kOrPut) return;
  const long long w = word_at(image, 0) + 1LL;
  const long long h = word_at(image, 2) + 1LL;
  if (x < 0 || y < 0 || x + w - 1 > kWidth - 1) return;
  const std::size_t row_bytes = static_cast<std::size_t>((w + 7) / 8 * 2);
  // Only rows wholly inside the bytes given, and only those on the screen.
  const auto rows_given = static_cast<long long>((image.size() - 4) / row_bytes);
  const long long rows = std::min({h, rows_given, static_cast<long long>(kHeight - y)});
  if (rows <= 0) return;
  const uint8_t* src = image.data() + 4;
  for (long long r = 0; r < rows; ++r, src += row_bytes) {
    uint8_t* dst = &g_screen[y + r][x];
    switch (op) {
      case kCopyPut:
        put_row(dst, src, w, [](uint8_t, uint8_t c) { return c; });
        break;
      case kXorPut:
        put_row(dst, src, w, [](uint8_t d, uint8_t c) { return static_cast<uint8_t>(d ^ c); });
        break;
      default:
        put_row(dst, src, w, [](uint8_t d, uint8_t c) { return static_cast<uint8_t>(d | c); });
        break;
    }
  }
  changed(y, y + rows - 1);
}

std::size_t imagesize(int w, int h) {
  if (w < 1 || h < 1) return 6;  // no pixels: header and spare bytes only
  return static_cast<std::size_t>((w + 7) / 8) * 2 * static_cast<std::size_t>(h) + 6;
}

int getmaxx() { return kWidth - 1; }

const uint8_t* screen() { return &g_screen[0][0]; }

uint64_t screen_version() { return g_version; }

const uint64_t* row_versions() { return g_row_version; }

}  // namespace gfx
