// The layout of every screen with its fonts: each text whole on the screen
// and none overlapping another. Each screen is listed item by item (texts,
// pictures, lines); the list must draw exactly what the screen draws, each
// item's ink must be the same wherever it is moved inside the screen (so
// nothing of it is clipped), and no two items' ink may touch.
// With VELNOX_SHOTS_DIR set, every screen is also saved there as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/state.h"
#include "hosts/shared/png.h"
#include "platform/gfx/gfx.h"
#include "screens/instructions.h"
#include "screens/intro.h"
#include "screens/menus.h"
#include "screens/playfield.h"
#include "screens/values.h"
#include "tests/support/harness.h"

namespace {

using velnox_test::Headless;

// Runs a screen up to its key wait, or to its return, and records each pixel it drew, then
// rebuilds the same picture from a hand-written list of items and compares the two. An item is a
// closure that draws at an offset from its normal place, so it can be drawn alone, moved and
// turned into a mask. The real screen has to be read first, because drawing an item clears the one
// graphics screen they share. The test's parameter is an index into the list that screens() builds
// anew at each call, and the test's name comes from the same entry.
struct Item {
  // Used in failure messages; for a text it is the text itself.
  std::string what;
  // The offsets are added to the item's normal position, so (0, 0) draws it just where the screen
  // does.
  std::function<void(int dx, int dy)> draw;
};

// The box has inclusive edges and starts inside out, so the first ink pixel sets all four of them.
struct Ink {
  int left = gfx::kWidth, top = gfx::kHeight, right = -1, bottom = -1, count = 0;
  bool empty() const { return count == 0; }
  // With inclusive edges, boxes that share a single pixel meet. An empty Ink meets nothing on the
  // screen, as its left edge starts at kWidth.
  bool meets(const Ink& o) const {
    return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
};

// Asks about every pixel of the screen. The count is kept beside the box because a box can keep
// its size while pixels inside it are lost.
Ink ink_of(const std::function<bool(int, int)>& is_ink) {
  Ink ink;
  for (int y = 0; y < gfx::kHeight; ++y) {
    for (int x = 0; x < gfx::kWidth; ++x) {
      if (!is_ink(x, y)) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ++ink.count;
    }
  }
  return ink;
}

// Wipes the screen, so whatever was on it must have been read before. Colour 3 is used whatever
// the screen itself draws in, since the playfield's black texts would not show on a cleared
// screen. The item stays on the screen afterwards, and the test reads its mask from there.
Ink draw_alone(const Item& item, int dx, int dy) {
  gfx::cleardevice();
  gfx::setcolor(3);
  item.draw(dx, dy);
  return ink_of([](int x, int y) { return gfx::getpixel(x, y) != 0; });
}

// The closure holds copies of all arguments because it runs long after this call has returned. It
// sets style and justification at each draw, so an item does not depend on what was drawn before
// it.
Item text(int font, int dir, int size, int horiz, int vert, int x, int y, std::string s) {
  return {s, [=](int dx, int dy) {
            gfx::settextstyle(font, dir, size);
            gfx::settextjustify(horiz, vert);
            gfx::outtextxy(x + dx, y + dy, s.c_str());
          }};
}

// Left/top text, as most screens draw.
Item at(int font, int size, int x, int y, std::string s) {
  return text(font, 0, size, gfx::kLeftText, gfx::kTopText, x, y, std::move(s));
}

// Centred on the last column the way the screens centre their titles.
Item centred(int font, int size, int y, std::string s) {
  // The style has to be selected before textwidth, which measures in the current font and size.
  return {s, [=](int dx, int dy) {
            gfx::settextstyle(font, 0, size);
            gfx::settextjustify(gfx::kLeftText, gfx::kTopText);
            // 16-bit arithmetic, with the half truncated toward zero: 23 characters of 8 pixels
            // are 184 wide, (319 - 184) / 2 is 67.5, and the text starts at 67.
            const auto x = static_cast<int16_t>(
                static_cast<int16_t>(gfx::getmaxx() - gfx::textwidth(s.c_str())) / 2);
            gfx::outtextxy(x + dx, y + dy, s.c_str());
          }};
}

// Record k starts k * kImageBytes into velnox::draw, so the sprites must be loaded before the item
// is drawn. A record of zeros would give one black dot, which counts as no ink and fails the test.
Item picture(int k, int x, int y) {
  return {"picture " + std::to_string(k), [=](int dx, int dy) {
            gfx::putimage(x + dx, y + dy,
                          std::span<const uint8_t>(velnox::draw + k * velnox::kImageBytes,
                                                   velnox::kImageBytes),
                          gfx::kCopyPut);
          }};
}

// Needs open graphics, and leaves the measured font selected. That does not disturb the items, as
// each text sets its own style.
int text_height(int font, int size) {
  gfx::settextstyle(font, 0, size);
  return gfx::textheight("H");
}

// One row of the table: how to bring the real screen up, and what it should consist of.
struct Screen {
  std::string name;
  // Empty when the screen's first key wait is also its last, or when it has none.
  std::string keys;           // script that brings it to its last key wait
  // The script runs dry at the wait, which ends the run with 0; a screen that returns by itself
  // gives -1.
  int status;                 // of the run up to there: 0 at a key wait, -1 none
  std::function<void()> run;  // the screen itself
  // A function and not a ready list, because some positions depend on text_height, which needs the
  // graphics open, while screens() is also called when they are not.
  std::function<std::vector<Item>()> items;
  // Reads the live screen, so it is of use only until the first item is drawn.
  std::function<bool(int, int)> is_ink;  // what counts as drawn on the real screen
};

// Whether some ink pixel of a lies on or next to (8 neighbours) one of b.
bool touch(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Both masks hold one byte per pixel, row after row.
  for (int y = 0; y < gfx::kHeight; ++y) {
    for (int x = 0; x < gfx::kWidth; ++x) {
      if (!a[static_cast<std::size_t>(y * gfx::kWidth + x)]) continue;
      // The neighbourhood is clamped to the screen: for a pixel at y = 0 only rows 0 and 1 are
      // looked at, so the index never leaves the mask.
      for (int v = std::max(0, y - 1); v <= std::min(gfx::kHeight - 1, y + 1); ++v) {
        for (int u = std::max(0, x - 1); u <= std::min(gfx::kWidth - 1, x + 1); ++u) {
          if (b[static_cast<std::size_t>(v * gfx::kWidth + u)]) return true;
        }
      }
    }
  }
  return false;
}

bool not_black(int x, int y) { return gfx::getpixel(x, y) != 0; }

// The order of the entries gives each screen its index. Nothing here may draw or measure outside
// the closures.
std::vector<Screen> screens() {
  std::vector<Screen> list;
  list.push_back({"values", "", 0, velnox::vals,
                  [] {
                    return std::vector<Item>{
                        centred(0, 1, 10, "Personagens e valores :"),
                        picture(0, 10, 40),
                        at(0, 1, 40, 40, "Sua Nave"),
                        picture(1, 10, 60),
                        at(0, 1, 40, 60, "O Inimigo: 100 pontos"),
                        picture(2, 10, 80),
                        at(0, 1, 40, 85, "Power Up: 50 pontos + poder de fogo"),
                        picture(3, 10, 100),
                        at(0, 1, 40, 105, "Vida Extra: Mais uma vida"),
                        picture(4, 10, 120),
                        at(0, 1, 40, 125, "Bonus: 1000 pontos"),
                        centred(3, 1, 160, "Pressione qualquer tecla..."),
                    };
                  },
                  not_black});
  // The 2 answers the choice and the run ends at the wait after it, so the difficulty menu that
  // follows is not drawn over this one.
  list.push_back({"speed", "key 2\n", 0, velnox::Veloc,
                  [] {
                    return std::vector<Item>{
                        centred(1, 1, 20, "Selecione a velocidade"),
                        at(1, 1, 15, 40, "1. Lento"),
                        at(1, 1, 15, 60, "2. Medio"),
                        at(1, 1, 15, 80, "3. Rapido"),
                        centred(1, 1, 140, "Pressione qualquer tecla"),
                    };
                  },
                  not_black});
  // The 1 answers the choice, which brings up the prompt at row 140; without it the run would end
  // before the prompt was drawn.
  list.push_back({"difficulty", "key 1\n", 0, velnox::Dific,
                  [] {
                    return std::vector<Item>{
                        centred(4, 4, 20, "Escolha a dificuldade"),
                        at(4, 4, 20, 60, "1. Facil"),
                        at(4, 4, 20, 100, "2. Dificil"),
                        centred(1, 1, 140, "Pressione qualquer tecla"),
                    };
                  },
                  not_black});
  list.push_back({"instructions", "", 0, velnox::Instruc,
                  [] {
                    const char* body[] = {
                        "Seu objetivo e' destruir as naves",
                        "inimigas que sobrevoam sobre voce.",
                        ".Para isso voce dispoe de um canhao",
                        " de longo alcance. Aperte <ALT> p/ ",
                        "atirar. Utilize tambem as teclas",
                        "SHIFT para se mover.Se destruir o",
                        "(P) obtera mais dois tiros extras.",
                        "Ha', entretanto, um porem... se 5 ",
                        "naves descerem para o fim da tela...",
                        "GAME OVER!! Tem um indicador abaixo ",
                        "que indica as naves que desceram,so",
                        "que ao contrario... Assim se tem 2 ",
                        "naves significa que 3 ja desceram...",
                        "De vez em quando esse simbolo cai na",
                        "tela. Se destrui-lo, voce \"ganha\" 3 vi-",
                        "das extras. Tem tambem um (B) que da ",
                        "1000 pontos se voce destrui-lo",
                    };
                    std::vector<Item> items{
                        text(0, 0, 1, gfx::kCenterText, gfx::kBottomText, 160, 10, "Instrucoes")};
                    // With bottom justification y is the foot of a line. The 17 lines stand at 20,
                    // 28 and so on to 148, and the good-luck line at 156 continues the same 8-row
                    // step.
                    int y = 20;
                    for (const char* line : body) {
                      items.push_back(text(0, 0, 1, gfx::kLeftText, gfx::kBottomText, 2, y, line));
                      y += 8;
                    }
                    items.push_back(text(0, 0, 1, gfx::kLeftText, gfx::kBottomText, 42, 156,
                                         "B O A   S O R T E   ! ! !"));
                    items.push_back(text(0, 0, 1, gfx::kCenterText, gfx::kBottomText, 160, 170,
                                         "Pressione qualquer tecla para comecar..."));
                    return items;
                  },
                  not_black});
  // Phase waits for no key and returns, hence the -1.
  list.push_back({"playfield", "", -1, velnox::Phase,
                  [] {
                    return std::vector<Item>{
                        text(1, 1, 2, gfx::kLeftText, gfx::kTopText, 270, 0, "KVO TARVELMONDI"),
                        text(4, 1, 2, gfx::kLeftText, gfx::kTopText, 290, 0, "30 anos"),
                        at(0, 1, 20, 180, "SCORE :"),
                        at(0, 1, 20, 191, "RECORD:"),
                    };
                  },
                  // Black texts on the frame, outside the black playfield.
                  [](int x, int y) {
                    // The edges are inclusive. The field is black like the texts, so it has to be
                    // left out or all of it would count as ink.
                    const bool playfield = x >= 10 && x <= 240 && y >= 10 && y <= 160;
                    return !playfield && gfx::getpixel(x, y) == 0;
                  }});
  list.push_back({"credits", "", 0, velnox::intro_credits,
                  [] {
                    // The lines are placed by the measured height: each starts h + 2 rows below
                    // the one before, at 40, 42 + h and 44 + 2h.
                    const int h = text_height(4, 2);
                    return std::vector<Item>{
                        centred(4, 2, 40, "Quelvarindo"),
                        centred(4, 2, 42 + h, "Tormesk"),
                        centred(4, 2, 44 + 2 * h, "e Vindraleo"),
                        centred(1, 3, 150, "APRESENTAM ..."),
                    };
                  },
                  not_black});
  list.push_back({"title", "", 0, velnox::intro_title,
                  [] {
                    // The title's height places the two lines under it: its cell starts at row 20,
                    // so they run 3 and 6 rows below the row where it ends. The height of the
                    // small font, h8, spaces the three text lines from row 80 on.
                    const int h = text_height(1, 5);
                    const int h8 = text_height(0, 1);
                    return std::vector<Item>{
                        centred(1, 5, 20, "VELNOX"),
                        {"double underline",
                         [h](int dx, int dy) {
                           // h is captured by value, since the closure outlives the function that
                           // measured it.
                           gfx::line(10 + dx, 23 + h + dy, 300 + dx, 23 + h + dy);
                           gfx::line(10 + dx, 26 + h + dy, 300 + dx, 26 + h + dy);
                         }},
                        at(0, 1, 5, 80, "VELNOX (c) Todos os direitos reservados"),
                        at(0, 1, 5, 82 + h8, "... a turma 5o. K da area de PD e"),
                        at(0, 1, 5, 84 + 2 * h8, " a KVO TARVELMONDI pelos seus 30 anos"),
                        centred(0, 1, 150, "Pressione uma tecla para seguir..."),
                    };
                  },
                  not_black});
  return list;
}

class Layout : public ::testing::TestWithParam<int> {};

TEST_P(Layout, EveryItemWholeOnTheScreenAndNoneOverlapping) {
  // A copy, because the list is a temporary that is gone after this statement.
  const Screen screen = screens()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(screen.name);
  Headless pc(screen.keys);
  velnox_test::open_graphics();
  velnox_test::load_built_sprites();
  // The real screen, up to its key wait (the script has no key for it).
  ASSERT_EQ(pc.run(screen.run), screen.status);
  // A run that ends for want of a key leaves the graphics open, unlike one ended by Ctrl-C, so the
  // finished screen can still be read.
  ASSERT_TRUE(gfx::graphics_open());
  // Has to come before any item is drawn, while the real screen is still there.
  if (const char* dir = std::getenv("VELNOX_SHOTS_DIR")) {
    EXPECT_TRUE(pc::save_png((std::string(dir) + "/" + screen.name + ".png").c_str()));
  }
  // Holds 1 for ink and 0 for none, the same values as the union built below, so the two can be
  // compared as whole vectors.
  std::vector<uint8_t> real(gfx::kWidth * gfx::kHeight);
  for (int y = 0; y < gfx::kHeight; ++y) {
    for (int x = 0; x < gfx::kWidth; ++x)
      real[static_cast<std::size_t>(y * gfx::kWidth + x)] = screen.is_ink(x, y);
  }

  const std::vector<Item> items = screen.items();
  std::vector<Ink> inks;
  std::vector<std::vector<uint8_t>> masks;
  // The union of all items' ink. A pixel drawn by two items is set once, so overlaps do not show
  // here and are looked for separately.
  std::vector<uint8_t> all(real.size(), 0);
  for (const Item& item : items) {
    const Ink ink = draw_alone(item, 0, 0);
    // An item without ink would pass the later checks unnoticed, and its inside-out box would give
    // a meaningless offset.
    ASSERT_FALSE(ink.empty()) << item.what;
    std::vector<uint8_t> mask(real.size(), 0);
    for (int y = 0; y < gfx::kHeight; ++y) {
      for (int x = 0; x < gfx::kWidth; ++x) {
        if (gfx::getpixel(x, y) != 0) {
          all[static_cast<std::size_t>(y * gfx::kWidth + x)] = 1;
          mask[static_cast<std::size_t>(y * gfx::kWidth + x)] = 1;
        }
      }
    }
    // Moved so that its ink is centred on the screen, it must show no more
    // ink than in its place: nothing of it was cut off.
    const int dx = gfx::kWidth / 2 - (ink.left + ink.right + 1) / 2;
    // The middle of the ink goes to the middle of the screen: ink in rows 10 to 17 has its middle
    // at 14, so on 200 rows it moves by 86, to rows 96 to 103.
    const int dy = gfx::kHeight / 2 - (ink.top + ink.bottom + 1) / 2;
    const Ink moved = draw_alone(item, dx, dy);
    // Pixels cut off at an edge come into view once the item is moved inward, and the count grows.
    EXPECT_EQ(moved.count, ink.count) << "\"" << item.what << "\" is cut off at the screen's edge";
    // A free row or column on every side shows that the moved item is not cut off as well, which
    // could make the two counts agree by accident.
    const bool inside = moved.left > 0 && moved.top > 0 && moved.right < gfx::kWidth - 1 &&
                        moved.bottom < gfx::kHeight - 1;
    // Ink that spans the whole width can leave no free column, wherever it is put, and is let
    // through.
    EXPECT_TRUE(inside || moved.right - moved.left >= gfx::kWidth - 1)
        << "\"" << item.what << "\" is too big for the screen";
    // The box and mask kept are those of the item in its normal place, not of the moved one.
    inks.push_back(ink);
    masks.push_back(mask);
  }
  // Works both ways: it fails on ink missing from the list and on ink the screen does not have.
  EXPECT_TRUE(all == real) << "the item list does not draw what the screen draws";
  // No ink of one item on or right beside the ink of another. (Ink boxes
  // may interleave: a descender reaching down beside the next line's
  // capital is fine, as long as the two do not touch.)
  for (std::size_t a = 0; a < items.size(); ++a) {
    // Starting at a + 1 takes each pair once and never pairs an item with itself.
    for (std::size_t b = a + 1; b < items.size(); ++b) {
      // Spares the pixel-by-pixel search for pairs whose boxes have no pixel in common.
      if (!inks[a].meets(inks[b])) continue;
      EXPECT_FALSE(touch(masks[a], masks[b]))
          << "\"" << items[a].what << "\" touches \"" << items[b].what << "\": rows " << inks[a].top
          << ".." << inks[a].bottom << " and " << inks[b].top << ".." << inks[b].bottom
          << ", columns " << inks[a].left << ".." << inks[a].right << " and " << inks[b].left
          << ".." << inks[b].right;
    }
  }
}

// The end of the range is exclusive and must equal the number of entries in screens(): a screen
// added there is not tested until the 7 is raised, and a larger number would index past the end.
INSTANTIATE_TEST_SUITE_P(Table, Layout, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& p) {
                           // Runs while the tests are being registered, with no graphics open, so
                           // it takes only the name and leaves the closures alone.
                           return screens()[static_cast<std::size_t>(p.param)].name;
                         });

}  // namespace
