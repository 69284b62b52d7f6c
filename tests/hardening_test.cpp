// Bad input from outside, row by row: the sprite file, the stroked fonts, the
// keys at every prompt, the script files, the record file, and the run ended
// (window closed, SIGINT) at every kind of moment. Each row shows what
// happens: the loading rules, the fall-back, or a clear message and a clean
// end. The sanitizer build runs the same rows and finds any read or write
// out of bounds and any leak.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/gameover.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/hershey.h"
#include "platform/host.h"
#include "platform/host_headless.h"
#include "platform/host_sdl.h"
#include "platform/options.h"
#include "platform/pc.h"
#include "platform/script.h"
#include "platform/services.h"
#include "screens/instructions.h"
#include "screens/intro.h"
#include "screens/menus.h"
#include "screens/playfield.h"
#include "screens/sprites.h"
#include "screens/text.h"
#include "screens/values.h"
#include "tests/game_support.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
namespace v = velnox;
using Bytes = std::vector<uint8_t>;
using game_test::screen_copy;
using game_test::shows_verdict;

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A fresh folder made the current directory, with VELNOX_DATA_DIR naming an
// empty one beside it; both put back and removed at the end.
class Scratch {
 public:
  Scratch() {
    saved_cwd_ = fs::current_path();
    const char* env = std::getenv("VELNOX_DATA_DIR");
    if (env != nullptr) saved_env_ = env;
    char pattern[] = "/tmp/velnox-harden-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "data");
    fs::current_path(root_ / "work");
    setenv("VELNOX_DATA_DIR", (root_ / "data").c_str(), 1);
  }
  ~Scratch() {
    fs::current_path(saved_cwd_);
    if (saved_env_) {
      setenv("VELNOX_DATA_DIR", saved_env_->c_str(), 1);
    } else {
      unsetenv("VELNOX_DATA_DIR");
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path work() const { return root_ / "work"; }
  fs::path root() const { return root_; }

 private:
  fs::path saved_cwd_, root_;
  std::optional<std::string> saved_env_;
};

// Keeps the current directory and puts it back: the whole-run rows run where
// the built VELNOX.BMP lies, as the program is run from its build folder.
class InBuildFolder {
 public:
  InBuildFolder() : saved_(fs::current_path()) {
    fs::current_path(fs::path(VELNOX_TEST_BMP).parent_path());
  }
  ~InBuildFolder() { fs::current_path(saved_); }
  InBuildFolder(const InBuildFolder&) = delete;
  InBuildFolder& operator=(const InBuildFolder&) = delete;

 private:
  fs::path saved_;
};

constexpr const char* kLoadingLines =
    "\n Aguarge o carregamento dos desenhos...\n Carregamento concluido"
    "\n Aperte qualquer tecla para iniciar";

// ---------------------------------------------------------------------------
// The sprite file.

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

Bytes zeros() { return Bytes(350, 0); }

struct SpriteRow {
  const char* what;
  std::function<std::optional<Bytes>()> file;  // nullopt: no file
  std::function<Bytes()> table;                // the table it must give
};

const std::vector<SpriteRow>& sprite_rows() {
  static const std::vector<SpriteRow> rows = {
      {"missing", [] { return std::nullopt; }, zeros},
      {"empty", [] { return Bytes{}; }, zeros},
      {"short: 100 bytes",
       [] {
         const Bytes b = built_bmp();
         return Bytes(b.begin(), b.begin() + 100);
       },
       [] {
         Bytes t = zeros();
         const Bytes b = built_bmp();
         std::copy(b.begin(), b.begin() + 100, t.begin());
         return t;
       }},
      {"longer: 1000 bytes",
       [] {
         Bytes b = built_bmp();
         for (int k = 0; k < 650; ++k) b.push_back(static_cast<uint8_t>(k * 7 % 13 + 1));
         return b;
       },
       built_bmp},
      {"13 at 5 and 150, 26 at 300",
       [] {
         Bytes b = built_bmp();
         b[5] = 13;
         b[150] = 13;
         b[300] = 26;
         return b;
       },
       [] {
         // 13s dropped and the rest closed up; nothing from the 26 on.
         const Bytes b = built_bmp();
         Bytes t = zeros();
         std::size_t n = 0;
         for (std::size_t k = 0; k < 300; ++k)
           if (k != 5 && k != 150) t[n++] = b[k];
         return t;
       }},
      {"13 in the last place takes one more byte",
       [] {
         Bytes b = built_bmp();
         b[349] = 13;
         b.push_back(0x77);
         return b;
       },
       [] {
         Bytes t = built_bmp();
         t[349] = 0x77;
         return t;
       }},
      {"26 first", [] { Bytes b = built_bmp(); b[0] = 26; return b; }, zeros},
      {"header words 0", [] { return with_headers(0); }, [] { return with_headers(0); }},
      {"header words 16", [] { return with_headers(16); }, [] { return with_headers(16); }},
      {"header words 1000", [] { return with_headers(1000); }, [] { return with_headers(1000); }},
      {"header words 65535", [] { return with_headers(65535); }, [] { return with_headers(65535); }},
      {"width 65535, height 15",
       [] {
         Bytes b = built_bmp();
         b[0] = b[1] = 0xFF;
         return b;
       },
       [] {
         Bytes b = built_bmp();
         b[0] = b[1] = 0xFF;
         return b;
       }},
      {"width 15, height 65535",
       [] {
         Bytes b = built_bmp();
         b[72] = b[73] = 0xFF;
         return b;
       },
       [] {
         Bytes b = built_bmp();
         b[72] = b[73] = 0xFF;
         return b;
       }},
  };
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

// ---------------------------------------------------------------------------
// The stroked fonts. The folder missing, an empty, garbage or truncated file,
// control characters, a negative count and pairs running past the end are
// rows of fonts_test.cpp; here are the rest, and the whole program without
// its fonts.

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
