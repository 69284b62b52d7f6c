// The sprite file: loading VELNOX.BMP in text mode, the picture tool, the
// facts the game relies on in the built pictures, and bad files of every
// kind, each drawn everywhere and played with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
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

namespace fs = std::filesystem;
using velnox_test::Headless;

namespace {

namespace v = velnox;
using game_test::screen_copy;
using game_test::shows_verdict;
using velnox_test::Bytes;
using velnox_test::kLoadingLines;
using velnox_test::Scratch;

using velnox_test::read_bytes;
using velnox_test::write_bytes;

using velnox_test::plain_bytes;

// A temporary folder made the current directory, with VELNOX_DATA_DIR
// pointing at a second, empty folder; both put back on destruction.
class SpriteFolder : public ::testing::Test {
 protected:
  // Loads with `file` as VELNOX.BMP of the current directory and returns
  // the sprite table.
  std::vector<uint8_t> load(const std::vector<uint8_t>& file) {
    write_bytes(work_ / "VELNOX.BMP", file);
    return load_here();
  }
  std::vector<uint8_t> load_here() {
    Headless pc;
    EXPECT_EQ(pc.run(velnox::load_sprites), -1);
    EXPECT_EQ(pc.console(), kLoadingLines);
    EXPECT_EQ(pc.keys_read(), 0) << "the key wait is main's";
    return {velnox::draw, velnox::draw + sizeof velnox::draw};
  }

  velnox_test::Scratch scratch_;
  const fs::path root_ = scratch_.root(), work_ = scratch_.work(), data_ = scratch_.data();
};

TEST_F(SpriteFolder, MissingFileLeavesTheTableZero) {
  const auto table = load_here();
  EXPECT_EQ(table, std::vector<uint8_t>(350, 0));
  EXPECT_EQ(velnox::handle, -1);
}

// The sprite table is loaded by the text-mode read: each row of its table
// that reads a whole table, as VELNOX.BMP, gives the row's stored bytes and
// zeros after them.
class SpriteFileRead : public SpriteFolder,
                       public ::testing::WithParamInterface<velnox_test::TextModeRow> {};

TEST_P(SpriteFileRead, LoadsByTheTextModeRead) {
  const velnox_test::Bytes base = plain_bytes(1000);
  ASSERT_NE(std::find(base.begin(), base.begin() + 350, 10), base.begin() + 350) << "10 is plain";
  velnox_test::Bytes expected = GetParam().stored(base);
  expected.resize(350, 0);
  EXPECT_EQ(load(GetParam().file(base)), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SpriteFileRead,
                         ::testing::ValuesIn(velnox_test::text_mode_rows_of(350)),
                         [](const ::testing::TestParamInfo<velnox_test::TextModeRow>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(SpriteFolder, InstalledFolderServesWhenTheCurrentDirectoryHasNone) {
  const auto file = plain_bytes(350);
  write_bytes(data_ / "VELNOX.BMP", file);
  EXPECT_EQ(load_here(), file);
}

TEST_F(SpriteFolder, CurrentDirectoryComesFirst) {
  const auto installed = plain_bytes(350);
  auto here = installed;
  here[0] = 99;
  write_bytes(data_ / "VELNOX.BMP", installed);
  EXPECT_EQ(load(here), here);
}

// The picture tool, run as the build runs it.
class PictureTool : public SpriteFolder {
 protected:
  // Runs mkbmp with the arguments; its standard error lands in `err`.
  int mkbmp(const std::string& args, std::string* err = nullptr) {
    const fs::path err_file = root_ / "stderr.txt";
    const std::string cmd = std::string(VELNOX_BINARY_DIR) + "/mkbmp " + args + " 2>" +
                            err_file.string() + " >" + (root_ / "stdout.txt").string();
    const int status = std::system(cmd.c_str());
    if (err != nullptr) {
      const auto bytes = read_bytes(err_file);
      err->assign(bytes.begin(), bytes.end());
    }
    return status;
  }
  std::string art() {
    const auto bytes = read_bytes(fs::path(VELNOX_SOURCE_DIR) / "data" / "sprites.txt");
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(PictureTool, BuildsTheFileTheBuildMade) {
  ASSERT_EQ(mkbmp(std::string(VELNOX_SOURCE_DIR) + "/data/sprites.txt out.bmp"), 0);
  EXPECT_EQ(read_bytes(work_ / "out.bmp"), read_bytes(VELNOX_TEST_BMP));
}

TEST_F(PictureTool, PrintsAFileBackAsArtThatBuildsTheSameFile) {
  ASSERT_EQ(mkbmp(std::string("--print ") + VELNOX_TEST_BMP), 0);
  fs::copy_file(root_ / "stdout.txt", work_ / "printed.txt");
  ASSERT_EQ(mkbmp("printed.txt again.bmp"), 0);
  EXPECT_EQ(read_bytes(work_ / "again.bmp"), read_bytes(VELNOX_TEST_BMP));
}

TEST_F(PictureTool, RefusesPixelsThatMakeByte13Or26AndSaysWhere) {
  struct Case {
    const char* pixels;  // the first four pixels of the bonus's row 14
    const char* byte;
  };
  for (const Case c : {Case{"..31", "byte 13"}, Case{".122", "byte 26"}}) {
    std::string text = art();
    // The bonus's row 14 is blank; give it the four pixels.
    const auto at = text.find("\nbonus\n");
    ASSERT_NE(at, std::string::npos);
    std::size_t row = at + 7;
    for (int r = 0; r < 14; ++r) row = text.find('\n', row) + 1;
    ASSERT_EQ(text.substr(row, 16), "................");
    text.replace(row, 4, c.pixels);
    std::ofstream(work_ / "bad.txt") << text;
    std::string err;
    EXPECT_NE(mkbmp("bad.txt bad.bmp", &err), 0) << c.byte;
    EXPECT_FALSE(fs::exists(work_ / "bad.bmp")) << c.byte;
    EXPECT_NE(err.find("'bonus' (image 4), row 14, pixels 0..3 \"" + std::string(c.pixels) + "\""),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(c.byte), std::string::npos) << err;
  }
}

TEST_F(PictureTool, RefusesMalformedArt) {
  std::string text = art();
  text.replace(text.find("\nenemy\n"), 7, "\nenemi\n");
  std::ofstream(work_ / "bad.txt") << text;
  std::string err;
  EXPECT_NE(mkbmp("bad.txt bad.bmp", &err), 0);
  EXPECT_NE(err.find("expected the picture 'enemy'"), std::string::npos) << err;
}

// The built pictures.
class BuiltPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    velnox_test::open_graphics();
    velnox_test::load_built_sprites();
  }
  Headless pc_;
  // Colour of pixel (col, row) of image k, read from the table.
  static int pixel(int k, int col, int row) {
    const uint8_t byte = velnox::draw[k * 70 + 4 + row * 4 + col / 4];
    return (byte >> (6 - 2 * (col % 4))) & 3;
  }
};

TEST_F(BuiltPictures, RecordsHaveTheLayoutAndNoByte13Or26) {
  const auto file = read_bytes(VELNOX_TEST_BMP);
  ASSERT_EQ(file.size(), 350u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(file[k * 70 + 0], 15);
    EXPECT_EQ(file[k * 70 + 1], 0);
    EXPECT_EQ(file[k * 70 + 2], 15);
    EXPECT_EQ(file[k * 70 + 3], 0);
  }
  for (std::size_t b = 0; b < file.size(); ++b) {
    EXPECT_NE(file[b], 13) << "byte " << b;
    EXPECT_NE(file[b], 26) << "byte " << b;
  }
}

TEST_F(BuiltPictures, EveryPictureShowsAndXorTwiceRestoresTheScreen) {
  for (int k = 0; k < 5; ++k) {
    gfx::cleardevice();
    gfx::setfillstyle(1, 2);
    gfx::bar(0, 0, 40, 40);
    const std::span<const uint8_t> image(velnox::draw + k * 70, 70);
    gfx::putimage(10, 10, image, gfx::kXorPut);
    EXPECT_GT(velnox_test::count_pixels(10, 10, 25, 25, 2), 0);
    EXPECT_LT(velnox_test::count_pixels(10, 10, 25, 25, 2), 256) << "image " << k;
    gfx::putimage(10, 10, image, gfx::kXorPut);
    EXPECT_EQ(velnox_test::count_pixels(0, 0, 40, 40, 2), 41 * 41) << "image " << k;
  }
}

TEST_F(BuiltPictures, ShipCarriesItsCannonsWhereTheBeamsLeave) {
  using velnox::kShip;
  // The main cannon reaches the top row in columns 7 and 8, where the beam
  // leaves: every shot first meets the ship's own cannon tip. The side beams
  // run over rows 0..8 of columns 3 and 12, and the enemy's beam can pass
  // down columns 0 and 15 over rows 0..6 without meeting the ship: those
  // stay black.
  EXPECT_NE(pixel(kShip, 7, 0), 0);
  EXPECT_NE(pixel(kShip, 8, 0), 0);
  for (int r = 0; r <= 8; ++r) {
    EXPECT_EQ(pixel(kShip, 3, r), 0) << r;
    EXPECT_EQ(pixel(kShip, 12, r), 0) << r;
  }
  for (int r = 0; r <= 6; ++r) {
    EXPECT_EQ(pixel(kShip, 0, r), 0) << r;
    EXPECT_EQ(pixel(kShip, 15, r), 0) << r;
  }
  // The side cannons right under their beams.
  EXPECT_NE(pixel(kShip, 3, 9), 0);
  EXPECT_NE(pixel(kShip, 12, 9), 0);
}

TEST_F(BuiltPictures, EnemyCannonEndsAboveItsBeam) {
  EXPECT_NE(pixel(velnox::kEnemy, 7, 15), 0);
  EXPECT_NE(pixel(velnox::kEnemy, 8, 15), 0);
}

TEST_F(BuiltPictures, LivesIconShowsOnTheFrame) {
  // ORed onto colour 2, only the pixels of colours 1 and 3 show (as 3).
  gfx::setfillstyle(1, 2);
  gfx::bar(0, 0, 319, 199);
  gfx::putimage(170, 162, std::span<const uint8_t>(velnox::draw + velnox::kExtraLife * 70, 70),
                gfx::kOrPut);
  EXPECT_GE(velnox_test::count_pixels(170, 162, 185, 177, 3), 40);
}

// ---- A bad sprite file, row by row ------------------------------------
// Missing, empty, short, long, with the text mode's special bytes, with
// headers of any size. Each row loads by the text-mode read's rules, every
// picture draws within its own bytes, and the game runs on with the table.
// The sanitizer build runs the same rows and finds any read or write out of
// bounds.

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
constexpr Place kPlaces[] = {{0, 0},       {152, 144},   {303, 183},        {304, 184},
                             {305, 100},   {304, 199},   {0, 190},          {319, 0},
                             {-1, 10},     {10, -1},     {-16, -16},        {170, 162},
                             {INT_MAX, 5}, {5, INT_MAX}, {INT_MIN, INT_MIN}};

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
        SCOPED_TRACE(testing::Message()
                     << "picture " << k << " op " << op << " at (" << p.x << ", " << p.y << ")");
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
        {"header words 65535", [] { return with_headers(65535); },
         [] { return with_headers(65535); }},
        {"width 65535, height 15", [] { return with_word_ffff(0); },
         [] { return with_word_ffff(0); }},
        {"width 15, height 65535", [] { return with_word_ffff(72); },
         [] { return with_word_ffff(72); }},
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
    if (const std::optional<Bytes> file = row.file())
      write_bytes(scratch.work() / "VELNOX.BMP", *file);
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
    if (const std::optional<Bytes> file = row.file())
      write_bytes(scratch.work() / "VELNOX.BMP", *file);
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
