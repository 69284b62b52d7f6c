// A bad sprite file, row by row: missing, empty, short, long, with the text
// mode's special bytes, with headers of any size. Each row loads by the
// text-mode read's rules, every picture draws within its own bytes, and the
// game runs on with the table. The sanitizer build runs the same rows and
// finds any read or write out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "game/flow.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/playfield.h"
#include "screens/sprites.h"
#include "screens/values.h"
#include "tests/game_support.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/program.h"
#include "tests/support/text_mode_rows.h"

namespace {

namespace v = velnox;
using velnox_test::Bytes;
using velnox_test::kLoadingLines;
using velnox_test::read_bytes;
using velnox_test::Scratch;
using velnox_test::write_bytes;
using game_test::screen_copy;
using game_test::shows_verdict;

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A background with pixels of all four colours, so that every mode shows.
void background() {
  gfx::cleardevice();
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = (y * 5) % 7; x < gfx::kWidth; x += 7) gfx::putpixel(x, y, (x + y) & 3);
}

struct Place {
  int x, y;
};
// Inside the screen, on its edges and across them, and far off it.
constexpr Place kPlaces[] = {{0, 0},     {152, 144}, {303, 183}, {304, 184}, {305, 100},
                             {304, 199}, {0, 190},   {319, 0},   {-1, 10},   {10, -1},
                             {-16, -16}, {170, 162}, {INT_MAX, 5}, {5, INT_MAX}, {INT_MIN, INT_MIN}};

// Draws each of the five pictures of the table in copy, XOR and OR mode at
// every place, and checks that each draw changes only the picture's own
// rectangle (width and height from its header, rows only as far as its 70
// bytes hold them, nothing when it would pass column 319 or starts off the
// screen), that the bytes after the picture's 70 make no difference, and
// that XOR twice restores the screen.
void expect_pictures_draw_within_their_bytes() {
  for (int k = 0; k < 5; ++k) {
    const uint8_t* image = v::draw + v::kImageBytes * k;
    const long long w = word_at(image) + 1LL, h = word_at(image + 2) + 1LL;
    const long long row_bytes = (w + 7) / 8 * 2;
    const long long rows = std::min(h, (v::kImageBytes - 4) / row_bytes);
    // The picture alone on the heap, and the picture followed by other bytes.
    const Bytes alone(image, image + v::kImageBytes);
    Bytes followed(alone);
    followed.resize(400, 0xA5);
    for (int op = gfx::kCopyPut; op <= gfx::kOrPut; ++op) {
      for (const Place& p : kPlaces) {
        SCOPED_TRACE(testing::Message() << "picture " << k << " op " << op << " at (" << p.x
                                        << ", " << p.y << ")");
        background();
        const std::vector<uint8_t> before = screen_copy();
        gfx::putimage(p.x, p.y, std::span<const uint8_t>(alone), op);
        const std::vector<uint8_t> after = screen_copy();
        const bool drawn = p.x >= 0 && p.y >= 0 && p.x + w - 1 <= 319 && p.y <= 199;
        for (int y = 0; y < gfx::kHeight; ++y) {
          for (int x = 0; x < gfx::kWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * gfx::kWidth + x);
            if (after[at] == before[at]) continue;
            const bool inside = drawn && x >= p.x && x < p.x + w && y >= p.y && y < p.y + rows;
            ASSERT_TRUE(inside) << "pixel (" << x << ", " << y << ") changed";
          }
        }
        background();
        gfx::putimage(p.x, p.y, std::span<const uint8_t>(followed.data(), v::kImageBytes), op);
        ASSERT_EQ(screen_copy(), after) << "the bytes after the picture changed the draw";
        if (op == gfx::kXorPut) {
          gfx::putimage(p.x, p.y, std::span<const uint8_t>(alone), op);
          ASSERT_EQ(screen_copy(), before) << "XOR twice did not restore the screen";
        }
      }
    }
  }
}

Bytes built_bmp() {
  const Bytes b = read_bytes(VELNOX_TEST_BMP);
  EXPECT_EQ(b.size(), 350u);
  return b;
}

// The five headers of a file set to one value, width and height alike.
Bytes with_headers(uint16_t value) {
  Bytes b = built_bmp();
  for (int k = 0; k < 5; ++k) {
    uint8_t* p = b.data() + 70 * k;
    p[0] = p[2] = static_cast<uint8_t>(value & 0xFF);
    p[1] = p[3] = static_cast<uint8_t>(value >> 8);
  }
  return b;
}

// The built file with the header word at byte `at` set to 65535.
Bytes with_word_ffff(std::size_t at) {
  Bytes b = built_bmp();
  b[at] = b[at + 1] = 0xFF;
  return b;
}

Bytes zeros() { return Bytes(350, 0); }

struct SpriteRow {
  const char* what;
  std::function<std::optional<Bytes>()> file;  // nullopt: no file
  std::function<Bytes()> table;                // the table it must give
};

// The file missing, every row of the text-mode read's table that reads a
// whole table (made from the built file), and headers of any size.
const std::vector<SpriteRow>& sprite_rows() {
  static const std::vector<SpriteRow> rows = [] {
    std::vector<SpriteRow> r = {{"missing", [] { return std::nullopt; }, zeros}};
    for (const velnox_test::TextModeRow& row : velnox_test::text_mode_rows_of(350)) {
      r.push_back({row.name, [row] { return std::optional<Bytes>(row.file(built_bmp())); },
                   [row] {
                     Bytes t = row.stored(built_bmp());
                     t.resize(350, 0);
                     return t;
                   }});
    }
    const SpriteRow headers[] = {
        {"header words 0", [] { return with_headers(0); }, [] { return with_headers(0); }},
        {"header words 16", [] { return with_headers(16); }, [] { return with_headers(16); }},
        {"header words 1000", [] { return with_headers(1000); }, [] { return with_headers(1000); }},
        {"header words 65535", [] { return with_headers(65535); }, [] { return with_headers(65535); }},
        {"width 65535, height 15", [] { return with_word_ffff(0); }, [] { return with_word_ffff(0); }},
        {"width 15, height 65535", [] { return with_word_ffff(72); }, [] { return with_word_ffff(72); }},
    };
    r.insert(r.end(), std::begin(headers), std::end(headers));
    return r;
  }();
  return rows;
}

TEST(BadSpriteFile, LoadsByTheRulesAndEveryPictureDrawsWithinItsBytes) {
  for (const SpriteRow& row : sprite_rows()) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    if (const std::optional<Bytes> file = row.file()) write_bytes(scratch.work() / "VELNOX.BMP", *file);
    velnox_test::Headless pc;
    ASSERT_EQ(pc.run(v::load_sprites), -1);
    // The same lines whatever the file held.
    EXPECT_EQ(pc.console(), kLoadingLines);
    EXPECT_EQ(Bytes(v::draw, v::draw + sizeof v::draw), row.table());
    velnox_test::open_graphics();
    expect_pictures_draw_within_their_bytes();
    if (HasFatalFailure()) return;
  }
}

TEST(BadSpriteFile, TheGameRunsOnWithEveryBadTable) {
  // The values screen and a whole game with nobody at the keys: five
  // enemies land and the verdict is written.
  for (const SpriteRow& row : sprite_rows()) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    if (const std::optional<Bytes> file = row.file()) write_bytes(scratch.work() / "VELNOX.BMP", *file);
    velnox_test::Headless pc("key space\n");
    ASSERT_EQ(pc.run(v::load_sprites), -1);
    velnox_test::open_graphics();
    gfx::setcolor(3);
    EXPECT_EQ(pc.run(v::vals), -1);
    v::gr = 10;
    v::Phase();
    EXPECT_EQ(pc.run(v::play_game), 0) << "ends at the final key wait, no key left";
    EXPECT_EQ(v::nd, 0);
    EXPECT_TRUE(shows_verdict(screen_copy(), "GAME OVER"));
  }
}

TEST(BadSpriteFile, MissingFileDrawsABlackDotInCopyModeAndNothingElse) {
  velnox_test::Headless pc;
  velnox_test::open_graphics();
  gfx::setfillstyle(1, 3);
  gfx::bar(0, 0, 319, 199);
  for (int k = 0; k < 5; ++k) {
    gfx::putimage(20 * k, 50, {v::draw + 70 * k, 70}, gfx::kXorPut);
    gfx::putimage(20 * k, 60, {v::draw + 70 * k, 70}, gfx::kOrPut);
    gfx::putimage(20 * k, 70, {v::draw + 70 * k, 70}, gfx::kCopyPut);
  }
  EXPECT_EQ(velnox_test::count_pixels(0, 0, 319, 199, 0), 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(gfx::getpixel(20 * k, 70), 0);
}

}  // namespace
