// The sprite file: loading VELNOX.BMP in text mode, the picture tool, and
// the facts the game relies on in the built pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/sprites.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/program.h"
#include "tests/support/text_mode_rows.h"

namespace fs = std::filesystem;
using velnox_test::Headless;

namespace {

using velnox_test::kLoadingLines;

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

INSTANTIATE_TEST_SUITE_P(Rows, SpriteFileRead, ::testing::ValuesIn(velnox_test::text_mode_rows_of(350)),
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

}  // namespace
