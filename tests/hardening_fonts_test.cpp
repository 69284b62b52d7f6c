// Bad stroked font files: counts past their line, binary bytes, NUL bytes, a
// file over a megabyte, a folder in the file's place, coordinates at the
// format's limits; the fall-back face takes over or the font draws safely
// everywhere. And the whole program without its fonts. The folder missing,
// an empty, garbage or truncated file, control characters, a negative count
// and pairs running past the end are rows of fonts_test.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "game/flow.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/hershey.h"
#include "tests/game_support.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
namespace v = velnox;
using velnox_test::InBuildFolder;
using velnox_test::read_text;
using velnox_test::Scratch;
using velnox_test::write_text;

struct Place {
  int x, y;
};

class BadFontFile : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::reset_graphics();
    velnox_test::open_graphics();
    real_ = read_text(fs::path(VELNOX_HERSHEY_DIR) / "rowmant.jhf");
    ASSERT_GT(real_.size(), 1000u);
  }
  void TearDown() override { gfx::reset_graphics(); }

  // Installs `text` as the triplex font's file and tells whether the layer
  // took it; then draws with it in both directions, all sizes and all
  // justifications at places on and off the screen.
  bool install_and_draw(const std::string& text) {
    write_text(scratch_.root() / "rowmant.jhf", text);
    gfx::set_font_path(scratch_.root().c_str());
    gfx::settextstyle(gfx::kTriplexFont, 0, 3);
    gfx::textsettingstype t{};
    gfx::gettextsettings(&t);
    const bool taken = t.font == gfx::kTriplexFont;
    draw_everywhere(gfx::kTriplexFont);
    return taken;
  }

  static void draw_everywhere(int font) {
    const char* texts[] = {"VELNOX", "Escolha a dificuldade", "\x7f\x80\xff", "~ !\"#"};
    for (int dir = 0; dir <= 1; ++dir) {
      for (int size = 1; size <= 10; ++size) {
        for (int h = 0; h <= 2; ++h) {
          for (int vj = 0; vj <= 2; ++vj) {
            gfx::settextstyle(font, dir, size);
            gfx::settextjustify(h, vj);
            for (const char* s : texts) {
              EXPECT_GE(gfx::textwidth(s), 0);
              EXPECT_GT(gfx::textheight(s), 0);
              for (const Place& p : {Place{0, 0}, Place{160, 100}, Place{319, 199}, Place{-500, 700},
                                     Place{INT_MAX / 2, INT_MIN / 2}})
                gfx::outtextxy(p.x, p.y, s);
            }
          }
        }
      }
    }
    gfx::settextjustify(gfx::kLeftText, gfx::kTopText);
  }

  // The real file with every glyph's count of pairs replaced.
  std::string with_counts(const std::function<bool(int glyph)>& which, const char* count) const {
    std::string out;
    std::size_t start = 0;
    int glyph = 0;
    while (start < real_.size()) {
      std::size_t end = real_.find('\n', start);
      if (end == std::string::npos) end = real_.size();
      std::string line = real_.substr(start, end - start);
      if (line.size() >= 8 && which(glyph)) line.replace(5, 3, count);
      out += line + "\n";
      ++glyph;
      start = end + 1;
    }
    return out;
  }

  Scratch scratch_;
  std::string real_;
};

TEST_F(BadFontFile, RowsTheFallBackTakesOver) {
  std::string binary;
  for (int k = 0; k < 20000; ++k) binary.push_back(static_cast<char>((k * 131 + 7) % 256));
  std::string over_a_megabyte = real_;
  over_a_megabyte.append((1 << 20) + 10, '\n');
  const std::pair<const char*, std::string> rows[] = {
      {"every count 999", with_counts([](int) { return true; }, "999")},
      {"binary bytes", binary},
      {"NUL bytes inside a glyph", real_.substr(0, 200) + std::string(8, '\0') + real_.substr(208)},
      {"over 1 MB", over_a_megabyte},
  };
  for (const auto& [what, text] : rows) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(install_and_draw(text));
    gfx::settextstyle(gfx::kTriplexFont, 0, 3);
    EXPECT_EQ(gfx::textwidth("AB"), 16) << "the 8 x 8 face stands in";
  }
}

TEST_F(BadFontFile, ACountFarLargerThanItsLineIsRefused) {
  // The glyph claims 999 pairs and reads on over the glyphs after it: too few
  // glyphs remain (at 'A'), or the data ends inside it (at the last glyph).
  for (const int glyph : {'A' - 32, 95}) {
    SCOPED_TRACE(glyph + 32);
    const std::string text = with_counts([glyph](int g) { return g == glyph; }, "999");
    gfx::hershey::Font font;
    EXPECT_FALSE(gfx::hershey::parse_jhf(text, font));
    EXPECT_FALSE(install_and_draw(text));
  }
}

TEST_F(BadFontFile, FontFileThatIsAFolderFallsBack) {
  fs::create_directories(scratch_.root() / "rowmant.jhf");
  gfx::set_font_path(scratch_.root().c_str());
  gfx::settextstyle(gfx::kTriplexFont, 0, 3);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, gfx::kDefaultFont);
}

TEST_F(BadFontFile, ExtremeCoordinatesAreTakenAndDrawnSafely) {
  // Every glyph as wide as the format allows, strokes corner to corner.
  std::string text;
  for (int c = 32; c < 128; ++c) {
    char line[64];
    // Bounds -50..44; a stroke from corner to corner, the pen up, another.
    std::snprintf(line, sizeof line, "%5d%3d ~  ~~ R~  ~\n", c, 6);
    text += line;
  }
  ASSERT_TRUE(install_and_draw(text));
  gfx::settextstyle(gfx::kTriplexFont, 0, 10);
  EXPECT_GT(gfx::textwidth("Escolha a dificuldade"), 1000);
}

int frames_seen = 0;
void count_frame() { ++frames_seen; }

TEST(MissingFonts, TheWholeProgramRunsWithTheEightByEightFace) {
  InBuildFolder here;
  velnox_test::Headless pc(
      "key space\nkey space\nkey space\nkey space\nkey space\n"
      "key 3\nkey space\nkey 1\nkey space\nkey space\n");
  gfx::set_font_path("/nonexistent/velnox-fonts");
  frames_seen = 0;
  v::after_frame = count_frame;
  EXPECT_EQ(pc.run([] { v::main(); }), 0);
  v::after_frame = nullptr;
  EXPECT_EQ(frames_seen, 5 * 119);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, gfx::kDefaultFont);
  // The verdict in the 8 x 8 face, centred on (125, 75).
  EXPECT_TRUE(game_test::shows_text(125 - 36, 75 - 4, "GAME OVER", 2, 0));
  gfx::set_font_path(nullptr);
}

}  // namespace
