// The graphics layer: a 320 x 200 screen of colour numbers 0..3 (CGA palette 0)
// with the drawing operations the game uses. Pure memory; a host shows the
// screen when it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

// The one place that knows what the four colour numbers look like:
// black, light green, light red, yellow.
extern const uint8_t kPalette[4][3];

// Font numbers.
inline constexpr int kDefaultFont = 0;  // 8 x 8 bitmap
inline constexpr int kTriplexFont = 1;
inline constexpr int kSmallFont = 2;
inline constexpr int kSansSerifFont = 3;
inline constexpr int kGothicFont = 4;

// Justification codes.
inline constexpr int kLeftText = 0, kCenterText = 1, kRightText = 2;
inline constexpr int kBottomText = 0, kTopText = 2;  // vertical; 1 is centre too

// Image operations of putimage.
inline constexpr int kCopyPut = 0, kXorPut = 1, kOrPut = 2;

struct textsettingstype {
  int16_t font;
  int16_t direction;
  int16_t charsize;
  int16_t horiz;
  int16_t vert;
};

// Opens graphics mode: clears the screen, clipping on, colour 3, solid fill
// in colour 3, font 0 size 1 horizontal, justification left/top.
void initgraph(int16_t* driver, int16_t* mode, const char* path);
// Back to text mode; harmless when graphics were never opened.
void closegraph();
// True between initgraph and closegraph: the host shows the graphics screen.
bool graphics_open();
// Puts the layer back to its start: graphics closed, screen cleared, the
// settings initgraph leaves, the default font path (loaded fonts forgotten).
void reset_graphics();

void cleardevice();
void setcolor(int c);
int getcolor();
void setfillstyle(int pattern, int c);               // only pattern 1 (solid) is used
void bar(int left, int top, int right, int bottom);  // both corners included
void line(int x1, int y1, int x2, int y2);           // both ends included
void putpixel(int x, int y, int c);                  // off the screen: nothing
int getpixel(int x, int y);                          // off the screen: 0
// Moves the whole screen up by `rows` pixel rows; the rows freed at the
// bottom become colour 0 (rows of the height or more clear the screen, none
// or fewer change nothing). The console scrolls the graphics screen with it.
void scroll_up(int rows);

// Draws an image (two little-endian words width-1 and height-1, then rows of
// (w + 7) / 8 * 2 bytes, 2 bits a pixel, leftmost pixel in the high bits).
// `image` is all the bytes the caller has; nothing beyond it is read.
void putimage(int x, int y, std::span<const uint8_t> image, int op);
// Bytes an image of w x h pixels takes: header, rows and two spare bytes.
std::size_t imagesize(int w, int h);

void settextstyle(int font, int direction, int size);
void settextjustify(int horiz, int vert);
void gettextsettings(textsettingstype* rec);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* s);
int textheight(const char* s);
int getmaxx();

// The screen, row after row, one colour number a byte.
const uint8_t* screen();
// Grows whenever a pixel may have changed, so hosts present only on change.
uint64_t screen_version();
// For each of the kHeight rows, the screen_version at which a drawing last
// touched it: a host that showed the screen at version v need look again
// only at the rows whose entry is above v. (A row is touched by a drawing
// that may leave it as it was, and never missed by one that changes it.)
const uint64_t* row_versions();

// The 8 glyph rows of character c in the 8 x 8 face (top row first, bit 7 the
// leftmost pixel). The text console draws with the same face.
const uint8_t* glyph8x8(unsigned char c);

// Where the stroked fonts are looked for: a list of folders separated as in
// $PATH (':', on Windows ';'). Defaults to $VELNOX_FONT_PATH, else the
// hershey-fonts data folder (on Windows the program's own folder).
// Setting it forgets fonts already loaded.
void set_font_path(const char* folders);

}  // namespace gfx
