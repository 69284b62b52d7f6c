// The stroked fonts with the real font files: the layouts the screens rely
// on, measures, justification, direction, and the fall-back to the 8 x 8
// face when a font is missing or broken; bad font files of every kind, and
// the whole program without its fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

struct Ink {
  int count = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Ink ink_in(int l, int t, int r, int b, int c = 3) {
  Ink ink;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x)
      if (gfx::getpixel(x, y) == c) {
        ++ink.count;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

Ink ink() { return ink_in(0, 0, 319, 199); }

// Draws one text on a cleared screen in colour 3 and returns its ink.
Ink draw(int font, int dir, int size, int x, int y, const char* text) {
  gfx::cleardevice();
  gfx::setcolor(3);
  gfx::settextstyle(font, dir, size);
  gfx::outtextxy(x, y, text);
  return ink();
}

std::vector<uint8_t> snapshot() {
  return std::vector<uint8_t>(gfx::screen(), gfx::screen() + gfx::kWidth * gfx::kHeight);
}

// Whether any pixel of screen a lies on or next to (8 neighbours) one of b.
bool touching(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (!a[static_cast<std::size_t>(y * 320 + x)]) continue;
      for (int v = std::max(0, y - 1); v <= std::min(199, y + 1); ++v)
        for (int u = std::max(0, x - 1); u <= std::min(319, x + 1); ++u)
          if (b[static_cast<std::size_t>(v * 320 + u)]) return true;
    }
  return false;
}

// A screen's lines of text, each centred the way the screens centre them
// (x < 0) or left/top at (x, y). Each must lie whole on the screen, and no
// line may touch the next: descenders may reach down beside the next line's
// capitals, but no pixel of one may touch one of the other.
struct Line {
  const char* text;
  int x, y, font, size;
};
void expect_apart(std::initializer_list<Line> lines) {
  std::vector<std::vector<uint8_t>> drawn;
  for (const Line& l : lines) {
    gfx::cleardevice();
    gfx::settextstyle(l.font, 0, l.size);
    const int x = l.x >= 0 ? l.x : (gfx::getmaxx() - gfx::textwidth(l.text)) / 2;
    gfx::outtextxy(x, l.y, l.text);
    const Ink i = ink();
    EXPECT_GT(i.left, 0) << l.text;
    EXPECT_LT(i.right, 319) << l.text;
    EXPECT_GT(i.top, 0) << l.text;
    EXPECT_LT(i.bottom, 199) << l.text;
    drawn.push_back(snapshot());
  }
  for (std::size_t k = 0; k + 1 < drawn.size(); ++k)
    EXPECT_FALSE(touching(drawn[k], drawn[k + 1]))
        << std::data(lines)[k].text << " / " << std::data(lines)[k + 1].text;
}

class StrokedFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::reset_graphics();
    int16_t driver = 1, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    gfx::set_font_path(VELNOX_HERSHEY_DIR);
  }
  void TearDown() override { gfx::reset_graphics(); }
  // A fresh folder for font files of the test's own.
  fs::path folder() const { return scratch_.work(); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder() / name, std::ios::binary) << text;
  }

 private:
  velnox_test::Scratch scratch_;
};

TEST_F(StrokedFonts, AllFourLoadFromTheirFiles) {
  for (int f = gfx::kTriplexFont; f <= gfx::kGothicFont; ++f) {
    gfx::settextstyle(f, 0, 2);
    gfx::textsettingstype t{};
    gfx::gettextsettings(&t);
    EXPECT_EQ(t.font, f);
    EXPECT_EQ(t.charsize, 2);
    EXPECT_GT(gfx::textwidth("ABC"), 0);
    EXPECT_NE(gfx::textwidth("ABC"), 8 * 3) << "not the 8 x 8 face";
  }
}

TEST_F(StrokedFonts, EmblemFitsItsCaptureRectangle) {
  // The intro captures columns 40..259, rows 10..34.
  const Ink k = draw(gfx::kTriplexFont, 0, 3, 40, 10, "KVO TARVELMONDI");
  EXPECT_GT(k.count, 0);
  EXPECT_GE(k.left, 40);
  EXPECT_LE(k.right, 259);
  EXPECT_GE(k.top, 10);
  EXPECT_LE(k.bottom, 34);
  EXPECT_GE(k.width(), 200) << "fills most of the capture's width";
}

TEST_F(StrokedFonts, ThirtyYearsFillsItsCaptureRectangle) {
  // "30 anos" at (20, 100), captured from columns 10..314, rows 120..184:
  // the room above the capitals takes the 20 rows down to the capture.
  const Ink all = draw(gfx::kGothicFont, 0, 8, 20, 100, "30 anos");
  const Ink in = ink_in(10, 120, 314, 184);
  EXPECT_GT(all.count, 0);
  EXPECT_EQ(in.count, all.count) << "captured whole: rows " << all.top << ".." << all.bottom;
  EXPECT_GE(in.width(), 305 * 8 / 10) << "across most of the capture's width";
  EXPECT_GE(in.height(), 65 * 6 / 10) << "over a good part of its height";
}

TEST_F(StrokedFonts, PlayfieldTextsHangDownTheRightStripApart) {
  const Ink kvo = draw(gfx::kTriplexFont, 1, 2, 270, 0, "KVO TARVELMONDI");
  const Ink anos = draw(gfx::kGothicFont, 1, 2, 290, 0, "30 anos");
  for (const Ink& i : {kvo, anos}) {
    EXPECT_GT(i.count, 0);
    EXPECT_GE(i.left, 241);
    EXPECT_LE(i.right, 319);
    EXPECT_GE(i.top, 0);
    EXPECT_LE(i.bottom, 199);
    EXPECT_LE(i.top, 2) << "hangs from the top edge";
    EXPECT_GT(i.height(), i.width()) << "runs down the strip";
  }
  EXPECT_LT(kvo.right + 1, anos.left) << "the two do not touch";
  // The room above the capitals is on the left of a vertical text.
  gfx::settextstyle(gfx::kTriplexFont, 1, 2);
  EXPECT_EQ(kvo.right, 270 + gfx::textheight("H") - 1) << "the capitals' foot on the box's right";
  EXPECT_GT(kvo.left, 270 + 2);
}

TEST_F(StrokedFonts, VerticalTextIsTheHorizontalOneTurnedCounterClockwise) {
  for (int f = gfx::kTriplexFont; f <= gfx::kGothicFont; ++f) {
    const Ink h = draw(f, 0, 2, 0, 100, "Kb7");
    const int w = gfx::textwidth("Kb7");
    const Ink v = draw(f, 1, 2, 100, 0, "Kb7");
    // Text frame (tx, ty) goes to the screen at (100 + ty, w - 1 - tx).
    EXPECT_EQ(v.left, 100 + (h.top - 100)) << f;
    EXPECT_EQ(v.right, 100 + (h.bottom - 100)) << f;
    EXPECT_EQ(v.top, w - 1 - h.right) << f;
    EXPECT_EQ(v.bottom, w - 1 - h.left) << f;
    // Lines from the turned end points round their half-way points the
    // other way now and then.
    EXPECT_NEAR(v.count, h.count, h.count / 30.0) << f;
  }
}

TEST_F(StrokedFonts, MenuAndMessageLinesFitTheScreen) {
  gfx::settextstyle(gfx::kGothicFont, 0, 4);
  EXPECT_LE(gfx::textwidth("Escolha a dificuldade"), 319);
  gfx::settextstyle(gfx::kSmallFont, 0, 3);
  EXPECT_LE(gfx::textwidth("Aperte qualquer tecla p/ recomecar..."), 319);
  gfx::settextstyle(gfx::kSansSerifFont, 0, 1);
  EXPECT_LE(gfx::textwidth("Pressione qualquer tecla..."), 319);
  gfx::settextstyle(gfx::kTriplexFont, 0, 3);
  EXPECT_LE(gfx::textwidth("APRESENTAM ..."), 319);

  // Menu lines stand 20 apart in triplex size 1 and 40 apart in gothic size 4.
  struct Case {
    int font, size, limit;
    const char* text;
  };
  const Case cases[] = {
      {gfx::kTriplexFont, 1, 20, "Selecione a velocidade"},
      {gfx::kTriplexFont, 1, 20, "1. Lento"},
      {gfx::kTriplexFont, 1, 20, "2. Medio"},
      {gfx::kTriplexFont, 1, 20, "3. Rapido"},
      {gfx::kTriplexFont, 1, 20, "Pressione qualquer tecla"},
      {gfx::kGothicFont, 4, 40, "Escolha a dificuldade"},
      {gfx::kGothicFont, 4, 40, "1. Facil"},
      {gfx::kGothicFont, 4, 40, "2. Dificil"},
  };
  for (const auto& c : cases) {
    const Ink i = draw(c.font, 0, c.size, 15, 60, c.text);
    EXPECT_LE(i.height(), c.limit) << c.text;
    gfx::settextstyle(c.font, 0, c.size);
    EXPECT_LE(gfx::textheight("H"), c.limit) << c.text;
  }
  // The speed and difficulty screens as they stand.
  expect_apart({{"Selecione a velocidade", -1, 20, gfx::kTriplexFont, 1},
                {"1. Lento", 15, 40, gfx::kTriplexFont, 1},
                {"2. Medio", 15, 60, gfx::kTriplexFont, 1},
                {"3. Rapido", 15, 80, gfx::kTriplexFont, 1},
                {"Pressione qualquer tecla", -1, 140, gfx::kTriplexFont, 1}});
  expect_apart({{"Escolha a dificuldade", -1, 20, gfx::kGothicFont, 4},
                {"1. Facil", 20, 60, gfx::kGothicFont, 4},
                {"2. Dificil", 20, 100, gfx::kGothicFont, 4},
                {"Pressione qualquer tecla", -1, 140, gfx::kTriplexFont, 1}});
}

TEST_F(StrokedFonts, TitleAndItsUnderlineEndAboveTheNotice) {
  const Ink t = draw(gfx::kTriplexFont, 0, 5, 0, 20, "VELNOX");
  const int h = gfx::textheight("H");
  EXPECT_LT(26 + h, 80);
  EXPECT_LE(gfx::textwidth("VELNOX"), 290);
  EXPECT_LT(t.bottom, 23 + h) << "the underline does not cross the title";
  EXPECT_GE(h, 24) << "a title, not a line of text";
}

TEST_F(StrokedFonts, VerdictFitsThePlayfield) {
  for (const char* text : {"GAME OVER", "PARABENS !"}) {
    gfx::cleardevice();
    gfx::settextjustify(gfx::kCenterText, 1);
    const Ink i = draw(gfx::kTriplexFont, 0, 4, 125, 75, text);
    const int h = gfx::textheight("H");
    EXPECT_GE(i.left, 10) << text;
    EXPECT_LE(i.right, 240) << text;
    EXPECT_GE(i.top, 10) << text;
    EXPECT_LE(i.bottom, 160) << text;
    EXPECT_NEAR((i.left + i.right) / 2.0, 125, 4) << text;
    // The cell is centred on 75: the capitals stand in its lower part.
    EXPECT_EQ(i.bottom, 75 - h / 2 + h - 1) << text;
    EXPECT_GT(i.top, 75 - h / 2) << text;
  }
}

TEST_F(StrokedFonts, CreditLinesDoNotTouch) {
  // The credits are three centred lines spaced by the line height plus 2,
  // then a line at 150.
  gfx::settextstyle(gfx::kGothicFont, 0, 2);
  const int h = gfx::textheight("H");
  expect_apart({{"Quelvarindo", -1, 40, gfx::kGothicFont, 2},
                {"Tormesk", -1, 42 + h, gfx::kGothicFont, 2},
                {"e Vindraleo", -1, 44 + 2 * h, gfx::kGothicFont, 2},
                {"APRESENTAM ...", -1, 150, gfx::kTriplexFont, 3}});
}

TEST_F(StrokedFonts, CellHasRoomAboveTheCapitalsAndJustificationMovesIt) {
  // Every printable character: what stands above the capitals (brackets,
  // bars, dots of i and j) and what hangs below the baseline.
  std::string tall;
  for (char c = '!'; c <= '~'; ++c) tall += c;
  for (int f = gfx::kTriplexFont; f <= gfx::kGothicFont; ++f) {
    for (int size : {1, 2, 3, 4, 5, 8, 10}) {
      SCOPED_TRACE(::testing::Message() << "font " << f << " size " << size);
      gfx::settextjustify(gfx::kLeftText, gfx::kTopText);
      const Ink top = draw(f, 0, size, 30, 20, "H");
      const int h = gfx::textheight("H");
      const int cap = top.height(), room = h - cap;
      EXPECT_NEAR(room, cap / 2.0, 1) << "room of about half the capitals above them";
      EXPECT_EQ(top.bottom, 20 + h - 1) << "the capitals' foot at the box's foot";
      EXPECT_GE(top.left, 30);
      EXPECT_LE(top.right, 30 + gfx::textwidth("H"));
      EXPECT_EQ(gfx::textheight("xyz"), h);
      // Drawn a screen's width at a time.
      int highest = 199, lowest = 0;
      for (std::size_t from = 0; from < tall.size();) {
        std::size_t to = from + 1;
        gfx::settextstyle(f, 0, size);
        while (to < tall.size() && gfx::textwidth(tall.substr(from, to + 1 - from).c_str()) < 300)
          ++to;
        const Ink i = draw(f, 0, size, 10, 20, tall.substr(from, to - from).c_str());
        highest = std::min(highest, i.top);
        lowest = std::max(lowest, i.bottom);
        from = to;
      }
      EXPECT_GE(highest, 20) << "nothing stands above the room";
      EXPECT_LT(highest, 20 + room) << "the tallest glyphs reach into it";
      EXPECT_GT(lowest, 20 + h - 1) << "descenders hang below the box";

      gfx::settextjustify(gfx::kLeftText, gfx::kBottomText);
      EXPECT_EQ(draw(f, 0, size, 30, 120, "H").bottom, 120) << "foot of the capitals on y";
      gfx::settextjustify(gfx::kRightText, 1);
      const Ink right = draw(f, 0, size, 200, 100, "H");
      const int w = gfx::textwidth("H");
      EXPECT_EQ(right.left - top.left, 200 - w + 1 - 30);
      EXPECT_EQ(right.top, 100 - h / 2 + room) << "the cell centred on y";

      // Turned, the room is on the left: the capitals' foot on the right.
      gfx::settextjustify(gfx::kLeftText, gfx::kTopText);
      const Ink up = draw(f, 1, size, 100, 0, "H");
      EXPECT_EQ(up.left, 100 + room);
      EXPECT_EQ(up.right, 100 + h - 1);
    }
  }
}

TEST_F(StrokedFonts, LargerSizesAreLarger) {
  for (int f = gfx::kTriplexFont; f <= gfx::kGothicFont; ++f) {
    int width = 0, height = 0;
    for (int size = 1; size <= 10; ++size) {
      gfx::settextstyle(f, 0, size);
      EXPECT_GT(gfx::textwidth("Velnox"), width) << f << "/" << size;
      EXPECT_GT(gfx::textheight("H"), height) << f << "/" << size;
      width = gfx::textwidth("Velnox");
      height = gfx::textheight("H");
    }
  }
}

TEST_F(StrokedFonts, TextWidthAddsUpOverTheCharacters) {
  for (int f = gfx::kTriplexFont; f <= gfx::kGothicFont; ++f) {
    gfx::settextstyle(f, 0, 4);
    const int whole = gfx::textwidth("KVO TARVELMONDI");
    const int parts = gfx::textwidth("KVO ") + gfx::textwidth("TARVELMONDI");
    EXPECT_NEAR(whole, parts, 1) << f;
    EXPECT_EQ(gfx::textwidth(""), 0);
    const Ink i = draw(f, 0, 4, 10, 50, "KVO TARVELMONDI");
    EXPECT_GE(i.left, 10);
    EXPECT_LE(i.right, 10 + whole);
  }
}

TEST_F(StrokedFonts, MissingFolderFallsBackToTheEightByEightFace) {
  gfx::set_font_path("/nonexistent/velnox-fonts");
  for (int f = gfx::kTriplexFont; f <= gfx::kGothicFont; ++f) {
    gfx::settextstyle(f, 1, 4);
    gfx::textsettingstype t{};
    gfx::gettextsettings(&t);
    EXPECT_EQ(t.font, 0) << f;
    EXPECT_EQ(t.charsize, 1) << f;
    EXPECT_EQ(t.direction, 1) << f;
    EXPECT_EQ(gfx::textwidth("ABC"), 24);
    EXPECT_EQ(gfx::textheight("H"), 8);
  }
  // The text is drawn as the 8 x 8 face at size 1 would draw it.
  const Ink replaced = draw(gfx::kGothicFont, 0, 8, 20, 100, "30 anos");
  const auto screen = snapshot();
  draw(gfx::kDefaultFont, 0, 1, 20, 100, "30 anos");
  EXPECT_EQ(snapshot(), screen);
  EXPECT_GT(replaced.count, 0);

  // With the folder back the fonts load again.
  gfx::set_font_path(VELNOX_HERSHEY_DIR);
  gfx::settextstyle(gfx::kGothicFont, 0, 8);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, gfx::kGothicFont);
  EXPECT_EQ(t.charsize, 8);
}

TEST_F(StrokedFonts, FontLostAfterSelectionIsReplacedToo) {
  gfx::settextstyle(gfx::kTriplexFont, 0, 3);
  gfx::set_font_path("/nonexistent/velnox-fonts");
  EXPECT_EQ(gfx::textwidth("ABC"), 24);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, 0);
  EXPECT_EQ(t.charsize, 1);
}

TEST_F(StrokedFonts, SearchPathTriesEachFolderInTurn) {
  const std::string path = "/nonexistent/a::" + folder().string() + ":" VELNOX_HERSHEY_DIR;
  gfx::set_font_path(path.c_str());
  gfx::settextstyle(gfx::kTriplexFont, 0, 3);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, gfx::kTriplexFont);
}

TEST_F(StrokedFonts, EnvironmentGivesTheDefaultPath) {
  const char* was = std::getenv("VELNOX_FONT_PATH");
  const std::string saved = was != nullptr ? was : "";
  ::setenv("VELNOX_FONT_PATH", "/nonexistent/velnox-fonts", 1);
  gfx::set_font_path(nullptr);
  gfx::settextstyle(gfx::kTriplexFont, 0, 3);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, 0);

  ::setenv("VELNOX_FONT_PATH", VELNOX_HERSHEY_DIR, 1);
  gfx::set_font_path(nullptr);
  gfx::settextstyle(gfx::kTriplexFont, 0, 3);
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, gfx::kTriplexFont);
  if (was != nullptr)
    ::setenv("VELNOX_FONT_PATH", saved.c_str(), 1);
  else
    ::unsetenv("VELNOX_FONT_PATH");
}

TEST_F(StrokedFonts, BrokenFontFileFallsBackAndTheProgramGoesOn) {
  const std::string real = read_text(fs::path(VELNOX_HERSHEY_DIR) / "rowmant.jhf");
  ASSERT_GT(real.size(), 1000u);
  const std::string cases[] = {
      "",                                          // empty
      "this is not a font\n",                      // garbage
      " 3199  1JZ\n 3214 34MXRFQGQIRQ RRFRTST\n",  // a glyph's pairs run past the end
      real.substr(0, real.size() / 2),             // truncated
      real.substr(0, real.find('\n') + 1),         // only the first glyph
      " 3199 12JZ\x01\x02\n",                      // control characters
      " 3199 -1JZ\n",                              // a negative count
  };
  gfx::set_font_path(folder().c_str());
  for (const std::string& text : cases) {
    write("rowmant.jhf", text);
    gfx::set_font_path(folder().c_str());
    gfx::settextstyle(gfx::kTriplexFont, 0, 3);
    gfx::textsettingstype t{};
    gfx::gettextsettings(&t);
    EXPECT_EQ(t.font, 0) << text.substr(0, 40);
    EXPECT_EQ(gfx::textwidth("AB"), 16);
    gfx::outtextxy(10, 10, "AB");
  }
}

TEST_F(StrokedFonts, FilesAreReadWholeAtAnySizeUpToTheLimit) {
  // The real font with blank lines after it, to sizes around the reader's
  // pieces and its limit: each loads and draws as the real file does, or,
  // past 1 MiB, is refused. The same text from memory gives the same font.
  const std::string real = read_text(fs::path(VELNOX_HERSHEY_DIR) / "rowmant.jhf");
  const Ink original = draw(gfx::kTriplexFont, 0, 3, 10, 80, "Velnox");
  const auto screen = snapshot();
  ASSERT_GT(original.count, 0);
  const std::size_t limit = std::size_t{1} << 20;
  const std::pair<std::size_t, bool> sizes[] = {
      {real.size(), true},   {16383, true}, {16384, true},     {16385, true},
      {3 * 16384 + 1, true}, {limit, true}, {limit + 1, false}};
  for (const auto& [size, loads] : sizes) {
    SCOPED_TRACE(size);
    std::string text = real;
    text.resize(size, '\n');
    for (const bool from_memory : {false, true}) {
      gfx::set_font_path(folder().c_str());
      if (from_memory) {
        EXPECT_EQ(gfx::hershey::load_font(gfx::kTriplexFont, text) != nullptr, loads);
      } else {
        write("rowmant.jhf", text);
      }
      draw(gfx::kTriplexFont, 0, 3, 10, 80, "Velnox");
      gfx::textsettingstype t{};
      gfx::gettextsettings(&t);
      EXPECT_EQ(t.font, loads ? gfx::kTriplexFont : gfx::kDefaultFont) << from_memory;
      if (loads) {
        EXPECT_EQ(snapshot(), screen) << from_memory;
      }
    }
  }
  // A font number without a file takes nothing.
  EXPECT_EQ(gfx::hershey::load_font(7, real), nullptr);
}

TEST_F(StrokedFonts, GlyphsContinuedOnTheNextLineAreRead) {
  // The same font with every glyph line broken after 40 characters.
  const std::string real = read_text(fs::path(VELNOX_HERSHEY_DIR) / "gothiceng.jhf");
  std::string wrapped;
  std::size_t column = 0;
  for (char c : real) {
    if (c == '\n') {
      column = 0;
      wrapped += c;
      continue;
    }
    if (column == 40) {
      wrapped += "\r\n";
      column = 0;
    }
    wrapped += c;
    ++column;
  }
  write("gothiceng.jhf", wrapped);

  draw(gfx::kGothicFont, 0, 4, 5, 30, "Escolha a dificuldade");
  const auto original = snapshot();
  gfx::set_font_path(folder().c_str());
  draw(gfx::kGothicFont, 0, 4, 5, 30, "Escolha a dificuldade");
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_EQ(t.font, gfx::kGothicFont);
  EXPECT_EQ(snapshot(), original);
}

TEST_F(StrokedFonts, ReaderRejectsWhatIsNotAFont) {
  gfx::hershey::Font font;
  const std::string real = read_text(fs::path(VELNOX_HERSHEY_DIR) / "futural.jhf");
  ASSERT_TRUE(gfx::hershey::parse_jhf(real, font));
  for (int c = 32; c <= 126; ++c)
    EXPECT_NE(font.glyph(static_cast<unsigned char>(c)), nullptr) << c;
  EXPECT_EQ(font.glyph(31), nullptr);
  EXPECT_EQ(font.glyph(200), nullptr);
  EXPECT_LT(font.cap_top, font.baseline);

  // Every prefix of a real file is either a font or refused; none is read
  // out of bounds (the sanitizer build checks that).
  int accepted = 0;
  for (std::size_t n = 0; n < real.size(); n += 7) {
    const std::string part = real.substr(0, n);
    accepted += gfx::hershey::parse_jhf(part, font) ? 1 : 0;
  }
  EXPECT_LE(accepted, 3) << "only prefixes that hold the glyphs up to '~'";
  // Bad bounds (right of left) and header fields that are not numbers.
  std::string swapped = real;
  swapped[8] = 'Z';
  swapped[9] = 'J';
  EXPECT_FALSE(gfx::hershey::parse_jhf(swapped, font));
  std::string letters = real;
  letters[6] = 'x';
  EXPECT_FALSE(gfx::hershey::parse_jhf(letters, font));
}

// ---- Bad font files and the program without its fonts ------------------
// Counts past their line, binary bytes, NUL bytes, a file over a megabyte,
// a folder in the file's place, coordinates at the format's limits: the
// fall-back face takes over or the font draws safely everywhere.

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
              for (const Place& p : {Place{0, 0}, Place{160, 100}, Place{319, 199},
                                     Place{-500, 700}, Place{INT_MAX / 2, INT_MIN / 2}})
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
