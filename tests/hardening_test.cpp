// Bad input from outside, row by row: the sprite file, the stroked fonts, the
// keys at every prompt, the script files, the record file, and the run ended
// (window closed, SIGINT) at every kind of moment. Each row shows what
// happens: the loading rules, the fall-back, or a clear message and a clean
// end. The sanitizer build runs the same rows and finds any read or write
// out of bounds and any leak.
#include <gtest/gtest.h>

#include <fcntl.h>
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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "game/flow.h"
#include "game/gameover.h"
#include "game/state.h"
#include "hosts/headless/host_headless.h"
#include "hosts/sdl/host_sdl.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/hershey.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"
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

// ---------------------------------------------------------------------------
// A host for whole runs with any keys and an end at a chosen moment: virtual
// time, key presses of any codes, flags from a function, and a rule that ends
// the run at the wait it picks, as closing the window or SIGINT does on the
// window host (there the quit is taken at a wait too). Running out of keys
// ends the run as well.

struct Moment {
  long index;     // waits and key waits so far, this one not counted
  unsigned ms;    // the delay asked for; 0 at a key wait
  bool key_wait;  // a key is wanted and none is there
  bool tone;      // the speaker sounds during the wait (a beep)
  // The game as it stands at the wait.
  int frames;       // frames of the run finished so far
  bool shot_took;   // vl: a shot took effect (and exploded) in this frame
  bool ship_lost;   // a life lost within this frame: the enemy's beam hit
  bool name_wanted; // fr: the record was beaten, the name is still to come
};

class EndingHost final : public pc::Host {
 public:
  std::deque<pc::KeyPress> keys;
  std::function<uint8_t()> flag_source;
  std::function<bool(const Moment&)> end_here;
  std::vector<Moment> moments;  // every wait, when `keep` is set
  bool keep = false;
  bool ended_at_moment = false;
  bool shut = false;
  long waits = 0;

  int64_t now_ms() override { return ms_; }
  void wait(unsigned ms) override {
    at(moment(ms, false));
    ms_ += ms;
  }
  void wait_for_key() override {
    at(moment(0, true));
    if (keys.empty()) pc::exit(0);
    pc::keyboard_push(keys.front().ascii, keys.front().scan);
    keys.pop_front();
  }
  uint8_t flags() override { return flag_source ? flag_source() : 0; }
  int64_t clock_seconds() override { return 1000000000 + ms_ / 1000; }
  void speaker(unsigned hz) override { hz_ = hz; }
  void shutdown(int) override { shut = true; }
  bool speaker_on() const { return hz_ != 0; }

  // The keys of a script (the --script items key and line).
  void add(std::string_view script) {
    pc::Script parsed;
    std::string error;
    if (!pc::parse_script(script, parsed, error)) throw std::invalid_argument(error);
    keys.insert(keys.end(), parsed.keys.begin(), parsed.keys.end());
  }

 private:
  Moment moment(unsigned ms, bool key_wait) const;
  void at(const Moment& m) {
    ++waits;
    if (keep) moments.push_back(m);
    if (end_here && end_here(m)) {
      ended_at_moment = true;
      pc::exit(0);
    }
  }
  int64_t ms_ = 0;
  unsigned hz_ = 0;
};

// Frames of the run so far, and the lives the next frame starts with: one
// fewer when this frame ended the wave with the enemy landed.
int run_frames = 0;
int lives_after_frame = 0;
void note_frame() {
  ++run_frames;
  const bool landing = v::yn > 128.0f && v::fg == 0;
  lives_after_frame = v::nd - (landing ? 1 : 0);
}

Moment EndingHost::moment(unsigned ms, bool key_wait) const {
  return Moment{waits, ms, key_wait, hz_ != 0, run_frames, v::vl == 1,
                v::nd < lives_after_frame, v::fr == 1};
}

// Everything back to a program's start, in the build folder.
void fresh_start() {
  gfx::reset_graphics();
  pc::reset_services();
  v::reset_state();
  run_frames = 0;
  lives_after_frame = 5;
}

// The program's entry on this host: the run, then the host shut down.
int run_program(EndingHost& host, const std::function<void()>& before = {}) {
  fresh_start();
  pc::set_host(&host);
  v::after_frame = note_frame;
  if (before) before();
  int status = -1;
  try {
    status = v::main();
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  host.shutdown(status);
  v::after_frame = nullptr;
  pc::set_host(nullptr);
  return status;
}

// The graphics layer's state is one a new run can start from: colours and
// text settings in range.
void expect_graphics_sane() {
  EXPECT_GE(gfx::getcolor(), 0);
  EXPECT_LE(gfx::getcolor(), 3);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_TRUE(t.font >= 0 && t.font <= 4) << t.font;
  EXPECT_TRUE(t.direction == 0 || t.direction == 1) << t.direction;
  EXPECT_TRUE(t.charsize >= 1 && t.charsize <= 10) << t.charsize;
  EXPECT_TRUE(t.horiz >= 0 && t.horiz <= 2) << t.horiz;
  EXPECT_TRUE(t.vert >= 0 && t.vert <= 2) << t.vert;
  const uint8_t* screen = gfx::screen();
  EXPECT_TRUE(std::all_of(screen, screen + gfx::kWidth * gfx::kHeight, [](uint8_t c) { return c <= 3; }));
}

// The key waits from the loading to the playfield (speed 3, difficulty d).
std::string to_the_playfield(char difficulty) {
  return std::string("key space\nkey space\nkey space\nkey space\nkey space\n") +
         "key 3\nkey space\nkey " + difficulty + "\nkey space\nkey space\n";
}

// ---------------------------------------------------------------------------
// Keys outside 7-bit ASCII at every prompt, and a name line of 10,000
// characters.

TEST(BadKeys, KeysAboveSevenBitsAtEveryPromptOfTheRun) {
  // Characters 128..255 (as a keyboard with another layout may give) and
  // extended keys with scan codes above 127: each satisfies a key wait, each
  // menu takes its default, and the run goes on to the game and its end.
  InBuildFolder here;
  long waits[2] = {0, 0};
  for (const bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended keys" : "characters 128..255");
    EndingHost host;
    // An extended key at a menu gives the default there, and its second code
    // satisfies the key wait after it: two keys fewer reach the same place,
    // the next game's speed menu.
    for (int k = 0; k < (extended ? 9 : 11); ++k) {
      const auto code = static_cast<uint8_t>(128 + k * 11);
      host.keys.push_back(extended ? pc::KeyPress{0, code} : pc::KeyPress{code, 0x56});
    }
    int16_t speed = -1, level = -1;
    static int16_t* speed_seen;
    static int16_t* level_seen;
    speed_seen = &speed;
    level_seen = &level;
    const int status = run_program(host, [] {
      v::after_frame = [] {
        note_frame();
        *speed_seen = v::gr;
        *level_seen = v::df;
      };
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(host.ended_at_moment);
    EXPECT_EQ(speed, 30) << "the speed menu's default";
    EXPECT_EQ(level, 0) << "the difficulty menu's default";
    EXPECT_EQ(run_frames, 5 * 119) << "one whole game with nobody at the SHIFT keys";
    EXPECT_TRUE(host.keys.empty());
    waits[extended ? 1 : 0] = host.waits;
    expect_graphics_sane();
  }
  // The same run to the same key wait, with the two key waits that the
  // pending second codes satisfied fewer.
  EXPECT_EQ(waits[0], waits[1] + 2);
}

TEST(BadKeys, ExtendedKeyWithCodeThreeEndsTheRunAtAnyKeyWait) {
  // 0 then 3 is Ctrl-2 on the PC keyboard: Pause takes it as Ctrl-C.
  InBuildFolder here;
  EndingHost host;
  host.keys.push_back(pc::KeyPress{0, 3});
  host.keys.push_back(pc::KeyPress{'x', 0x2D});
  EXPECT_EQ(run_program(host), 0);
  EXPECT_EQ(host.keys.size(), 1u) << "the run ended at the first key wait";
  EXPECT_FALSE(gfx::graphics_open());
}

TEST(BadKeys, NamePromptKeepsPrintableSevenBitCharactersOnly) {
  velnox_test::Headless pc;
  velnox_test::open_graphics();
  EndingHost host;
  for (const pc::KeyPress k : std::initializer_list<pc::KeyPress>{
           {0xE9, 0x12}, {'A', 0x1E}, {0x80, 0}, {0, 0x85}, {'B', 0x30}, {0xFF, 0xFF},
           {0x7F, 0x0E}, {'C', 0x2E}, {0, 0xE0}, {0x1B, 0x01}, {'D', 0x20}, {13, 0x1C}, {' ', 0x39}})
    host.keys.push_back(k);
  pc::set_host(&host);
  v::fr = 1;
  EXPECT_EQ(pc.run(v::game_over), -1);
  pc::set_host(nullptr);
  EXPECT_STREQ(v::oj, "ABCD");
  EXPECT_STREQ(v::hig, "ABC");
  EXPECT_TRUE(host.keys.empty());
}

TEST(BadKeys, NameLineOfTenThousandCharactersKeepsThirtyNine) {
  const std::string typed = [] {
    std::string t;
    for (int k = 0; k < 10000; ++k) t += static_cast<char>('A' + k % 26);
    return t;
  }();
  velnox_test::Headless pc("line " + typed + "\nkey space\n");
  velnox_test::open_graphics();
  std::memset(v::oj, 0x55, sizeof v::oj);
  v::fr = 1;
  EXPECT_EQ(pc.run(v::game_over), -1) << "the final key was the one after the line";
  EXPECT_EQ(std::string(v::oj), typed.substr(0, 39));
  EXPECT_EQ(v::oj[39], '\0');
  EXPECT_STREQ(v::hig, "ABC");
  // Only the characters kept are echoed, then the line's end.
  EXPECT_EQ(pc.console(), "\x1b[18;20f" + typed.substr(0, 39) + "\n");
  EXPECT_EQ(pc.keys_read(), 1) << "the final key; the line is read by gets";
}

// ---------------------------------------------------------------------------
// Script files. Malformed lines are the table of script_test.cpp; here are
// the empty, binary and huge files, and numbers at their limits.

struct ScriptFile {
  const char* what;
  std::string text;
  const char* error_start;  // nullptr: the script is taken
};

TEST(BadScript, EmptyBinaryAndOddFilesAreTakenOrNamedInAShortMessage) {
  std::string binary;
  for (int k = 0; k < 4096; ++k) binary.push_back(static_cast<char>((k * 197 + 11) % 256));
  const ScriptFile rows[] = {
      {"empty", "", nullptr},
      {"blank lines and comments only", "\n\n   \n# nothing\r\n\t\n", nullptr},
      {"no line end at the end", "key a", nullptr},
      {"binary", binary, "line 1: unknown item \"\\x0B\\xD0"},
      {"NUL inside a key name", std::string("key a\0b\n", 8), "line 1: unknown key \"a\\x00b\""},
      {"NUL in a line's text", std::string("line ab\0c\n", 10), "line 1: line text holds a character"},
      {"escape sequence in an item", "\x1b[2Jkey a\n", "line 1: unknown item \"\\x1B[2Jkey\""},
      {"a word of a megabyte", "key " + std::string(1 << 20, 'x') + "\n",
       "line 1: unknown key \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
      {"hold count at the largest", "hold alt 9223372036854775807\n", nullptr},
      {"hold count one past it", "hold alt 9223372036854775808\n", "line 1: hold needs a count"},
      {"time at the largest", "time 9223372036854775807\n", nullptr},
      {"time one past it", "time 9223372036854775808\n", "line 1: time needs whole seconds"},
  };
  for (const ScriptFile& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    write_text(scratch.work() / "s.txt", row.text);
    pc::Script script;
    std::string error;
    const bool taken = pc::load_script("s.txt", script, error);
    if (row.error_start == nullptr) {
      EXPECT_TRUE(taken) << error;
      continue;
    }
    ASSERT_FALSE(taken);
    EXPECT_EQ(error.rfind(std::string("s.txt: ") + row.error_start, 0), 0u) << error;
    EXPECT_LT(error.size(), 120u) << error;
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char c) { return c >= 32 && c <= 126; }))
        << "the message is plain text";
  }
}

TEST(BadScript, LargestHoldCountAndTimeDoNotOverflow) {
  velnox_test::Headless pc("hold alt 9223372036854775807\ntime 9223372036854775807\n");
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(pc::keyflags(), pc::kAlt);
  velnox_test::open_graphics();
  // The wave's seed takes the low 16 bits of the clock.
  EXPECT_EQ(pc.run(v::wave_start), -1);
  EXPECT_GE(v::xn, 10);
  EXPECT_LE(v::xn, 223);
}

// Peak memory of a child process that runs f, in bytes above what it had.
long long peak_growth_of(const std::function<void()>& f) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    f();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long long grown = (after.ru_maxrss - before.ru_maxrss) * 1024LL;
    if (write(pipe_fds[1], &grown, sizeof grown) != sizeof grown) _exit(3);
    _exit(0);
  }
  close(pipe_fds[1]);
  long long grown = -1;
  if (read(pipe_fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : -1;
}

TEST(BadScript, FiftyMegabytesParseInProportionateMemory) {
  // Of many items, and of one `line` item: parsed whole, with the counts
  // right, in memory a small multiple of the file.
  constexpr std::size_t kSize = 50u << 20;
  // Eight keys, a hold and a time in each block.
  const std::string block = "key a\nhold rshift+alt 12\n# a comment\nline VELNOX\ntime 1234\n\n";
  const std::size_t blocks = (kSize + block.size() - 1) / block.size();
  Scratch scratch;
  {
    std::ofstream out(scratch.work() / "many.txt", std::ios::binary);
    for (std::size_t n = 0; n < blocks; ++n) out << block;
  }
  {
    std::ofstream out(scratch.work() / "one.txt", std::ios::binary);
    out << "line " << std::string(kSize, 'Z') << "\n";
  }
  const long long many = peak_growth_of([blocks] {
    pc::Script s;
    std::string error;
    if (!pc::load_script("many.txt", s, error)) _exit(1);
    if (s.keys.size() != blocks * 8 || s.holds.size() != blocks || s.times.size() != blocks) _exit(2);
  });
  const long long one = peak_growth_of([] {
    pc::Script s;
    std::string error;
    if (!pc::load_script("one.txt", s, error)) _exit(1);
    if (s.keys.size() != kSize + 1) _exit(2);
  });
  ASSERT_GE(many, 0) << "the file of many items was not parsed as it should be";
  ASSERT_GE(one, 0) << "the file of one line was not parsed as it should be";
  // The keys take 2 bytes each; what the parse keeps besides is a few copies.
  std::printf("script of %zu MB: peak growth %lld MB (many items), %lld MB (one line)\n", kSize >> 20,
              many >> 20, one >> 20);
  EXPECT_LT(many, static_cast<long long>(kSize) * 12);
  EXPECT_LT(one, static_cast<long long>(kSize) * 12);
}

// ---------------------------------------------------------------------------
// The run ended at every kind of moment: as the window closing (or SIGINT)
// does on the window host, the end is raised from inside a wait, here at a
// chosen one. Every row must end with status 0 through the entry's path
// (the host shut down), leave a graphics state a run can start from, and
// leave nothing behind: a whole run made afterwards is the same as one made
// before. Nothing of the game waits inside an explosion, so a quit during
// one is taken at the next wait: the rows name that wait.

struct Player {
  const char* what;
  char difficulty;
  uint8_t (*flags)();
  bool low_record;  // a record of 150, beaten by the third enemy
};

// Nobody at the SHIFT keys.
uint8_t nobody() { return 0; }

// Steers under the enemy and fires while it is within reach, until three
// enemies are destroyed.
uint8_t shooter() {
  if (v::die >= 3) return 0;
  const float off = v::xu - static_cast<float>(v::xa);
  if (off > 3.0f) return pc::kRightShift;
  if (off < -3.0f) return pc::kLeftShift;
  return pc::kAlt;
}

// Steers under the enemy and never fires: on the hard level its beam finds
// the ship.
uint8_t target() {
  const float off = v::xu - static_cast<float>(v::xa);
  if (off > 1.0f) return pc::kRightShift;
  if (off < -1.0f) return pc::kLeftShift;
  return 0;
}

const Player kNobody{"nobody, easy", '1', nobody, false};
const Player kShooter{"a shooter who beats the record", '1', shooter, true};
const Player kTarget{"a target on the hard level", '2', target, false};

void set_up(EndingHost& host, const Player& p) {
  host.add(to_the_playfield(p.difficulty));
  if (p.low_record) host.add("line ZED\n");
  host.add("key space\n");  // the final key; the next game's first key wait ends the run
  host.flag_source = p.flags;
}

struct Outcome {
  int status;
  int frames;
  std::vector<uint8_t> screen;
  float score;
  std::string holder;
  long waits;
};

Outcome whole_run(const Player& p, std::vector<Moment>* moments = nullptr) {
  EndingHost host;
  set_up(host, p);
  host.keep = moments != nullptr;
  const int status = run_program(host, [&p] {
    if (p.low_record) v::rec = 150.0f;
  });
  if (moments != nullptr) *moments = host.moments;
  return Outcome{status, run_frames, screen_copy(), v::score, v::hig, host.waits};
}

// The intro's scenes as wait indexes [first, end), from a run of its pieces
// in the order main calls them.
struct Scene {
  long first, end;
};
std::array<Scene, 6> intro_scenes() {
  EndingHost host;
  set_up(host, kNobody);
  fresh_start();
  pc::set_host(&host);
  v::load_sprites();
  v::Pause();
  v::i = 1;
  v::j = 0;
  gfx::initgraph(&v::i, &v::j, "");
  v::GetKVO();
  std::array<Scene, 6> scenes{};
  void (*const pieces[])() = {v::intro_scene1, v::intro_scene2, v::intro_scene3,
                              v::intro_scene4, v::intro_scene5, v::intro_scene6};
  for (std::size_t k = 0; k < scenes.size(); ++k) {
    scenes[k].first = host.waits;
    pieces[k]();
    scenes[k].end = host.waits;
  }
  pc::set_host(nullptr);
  return scenes;
}

long nth(const std::vector<Moment>& ms, int n, const std::function<bool(const Moment&)>& what) {
  for (const Moment& m : ms)
    if (what(m) && n-- == 1) return m.index;
  return -1;
}

class EndedRun : public ::testing::Test {
 protected:
  // Ends a run of `p` at wait `index` and checks the clean end.
  void end_at(const char* moment, const Player& p, long index, const Outcome& reference) {
    SCOPED_TRACE(testing::Message() << moment << " (" << p.what << ", wait " << index << ")");
    ASSERT_GE(index, 0) << "the reference run never came to this moment";
    EndingHost host;
    set_up(host, p);
    host.end_here = [index](const Moment& m) { return m.index == index; };
    const int status = run_program(host, [&p] {
      if (p.low_record) v::rec = 150.0f;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(host.ended_at_moment);
    EXPECT_TRUE(host.shut) << "the entry shuts the host down";
    EXPECT_EQ(host.waits, index + 1);
    expect_graphics_sane();
    // Nothing left behind: the next run is the same as the first.
    const Outcome again = whole_run(p);
    EXPECT_EQ(again.status, reference.status);
    EXPECT_EQ(again.frames, reference.frames);
    EXPECT_EQ(again.waits, reference.waits);
    EXPECT_EQ(again.score, reference.score);
    EXPECT_EQ(again.holder, reference.holder);
    EXPECT_TRUE(again.screen == reference.screen) << "the final screen differs";
  }

  InBuildFolder here_;
};

TEST_F(EndedRun, AtTheLoadingAndInEveryScene) {
  const std::array<Scene, 6> scenes = intro_scenes();
  std::vector<Moment> ms;
  const Outcome ref = whole_run(kNobody, &ms);
  ASSERT_EQ(ref.status, 0);
  ASSERT_EQ(ref.frames, 5 * 119);
  // The pieces' run and main agree: the values screen's key wait follows
  // the sixth scene.
  ASSERT_LT(static_cast<std::size_t>(scenes[5].end), ms.size());
  ASSERT_EQ(nth(ms, 5, [](const Moment& m) { return m.key_wait; }), scenes[5].end);

  const auto key_wait = [](const Moment& m) { return m.key_wait; };
  const auto middle = [](const Scene& s) { return (s.first + s.end) / 2; };
  end_at("at the loading's key wait", kNobody, nth(ms, 1, key_wait), ref);
  for (int k : {0, 1, 2}) {
    const long at = middle(scenes[static_cast<std::size_t>(k)]);
    EXPECT_TRUE(ms[static_cast<std::size_t>(at)].tone) << "scene " << k + 1 << " beeps";
    end_at(k == 0 ? "scene 1, mid-beam" : k == 1 ? "scene 2, mid-beam" : "scene 3, mid-painting",
           kNobody, at, ref);
  }
  end_at("scene 2's explosion, at the wait after it", kNobody, scenes[2].first, ref);
  end_at("scene 1, its first beep", kNobody, scenes[0].first, ref);
  end_at("scene 3, its last beep", kNobody, scenes[2].end - 1, ref);
  const char* const waits[] = {"scene 4's key wait", "scene 5's key wait", "scene 6's key wait",
                               "the values screen", "the speed menu", "the speed menu's key wait",
                               "the difficulty menu", "the difficulty menu's key wait",
                               "the instructions", "the final key wait"};
  for (int n = 2; n <= 11; ++n) end_at(waits[n - 2], kNobody, nth(ms, n, key_wait), ref);
}

TEST_F(EndedRun, InPlay) {
  std::vector<Moment> ms;
  const Outcome ref = whole_run(kNobody, &ms);
  end_at("the first frame's delay", kNobody,
         nth(ms, 1, [](const Moment& m) { return m.frames == 0 && !m.key_wait && m.ms == 10; }), ref);
  end_at("mid-frame, the 300th frame's delay", kNobody,
         nth(ms, 1, [](const Moment& m) { return m.frames == 299 && !m.key_wait; }), ref);
  end_at("the last frame's delay", kNobody,
         nth(ms, 1, [](const Moment& m) { return m.frames == 5 * 119 - 1 && !m.key_wait; }), ref);

  const Outcome shot = whole_run(kShooter, &ms);
  ASSERT_EQ(shot.holder, "ZED");
  const auto beam = [](const Moment& m) { return m.frames > 0 && m.tone; };
  end_at("mid-beam, the player's first", kShooter, nth(ms, 1, beam), shot);
  end_at("mid-beam, the player's 500th beep", kShooter, nth(ms, 500, beam), shot);
  const auto exploded = [](const Moment& m) { return m.shot_took && !m.key_wait; };
  end_at("mid-explosion: the enemy shot down", kShooter, nth(ms, 1, exploded), shot);
  end_at("mid-explosion: the third", kShooter, nth(ms, 3, exploded), shot);
  end_at("at the name prompt", kShooter,
         nth(ms, 1, [](const Moment& m) { return m.key_wait && m.name_wanted; }), shot);

  const Outcome hit = whole_run(kTarget, &ms);
  end_at("mid-beam, the enemy's", kTarget, nth(ms, 1, beam), hit);
  end_at("mid-explosion: the ship shot down", kTarget,
         nth(ms, 1, [](const Moment& m) { return m.ship_lost && !m.key_wait; }), hit);
}

// ---------------------------------------------------------------------------
// SIGINT on the window host, under SDL's dummy drivers: a real signal, sent
// to the built program at its first key wait, and to a run in a child
// process while the intro's first scene beeps (its beams take some 14 s of
// real time there). The window closing and a quit event at a wait are in
// sdl_host_test.cpp.

// Whether the process catches SIGINT: SDL has put its handler in place.
bool catches_sigint(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (SIGINT - 1)) & 1;
  }
  return false;
}

// Waits for the child to end, at most `seconds`; kills it if it does not.
int end_of(pid_t child, int seconds) {
  int status = 0;
  for (int k = 0; k < seconds * 100; ++k) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    usleep(10 * 1000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ADD_FAILURE() << "the run went on after SIGINT";
  return status;
}

TEST(WindowHost, SigintAtTheFirstKeyWaitEndsTheProgramWithStatusZero) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As started from a terminal, whatever the test's own parent ignores.
    signal(SIGINT, SIG_DFL);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(VELNOX_PROGRAM, VELNOX_PROGRAM, "--mute", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Sent once the window is open: the program then waits for its first key.
  for (int k = 0; k < 3000 && !catches_sigint(child); ++k) usleep(10 * 1000);
  ASSERT_TRUE(catches_sigint(child)) << "the window host never took SIGINT over";
  usleep(200 * 1000);
  kill(child, SIGINT);
  const int status = end_of(child, 20);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WindowHost, SigintWhileTheIntroBeepsEndsTheRunWithStatusZero) {
  InBuildFolder here;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    signal(SIGINT, SIG_DFL);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fresh_start();
    pc::WindowConfig options;
    options.mute = true;
    std::unique_ptr<pc::Host> host = pc::make_sdl_host(options);
    if (!host) _exit(90);
    pc::set_host(host.get());
    // The loading's key, then the run goes on into the intro.
    pc::keyboard_push(' ', 0x39);
    int status = -1;
    try {
      status = v::main();
    } catch (const pc::ExitRequest& request) {
      status = request.status;
    }
    // Where the run was: graphics open, and the speaker's beeps so far.
    const char where[2] = {gfx::graphics_open() ? 'g' : 't', pc::sound_calls() > 100 ? 'b' : '-'};
    host->shutdown(status);
    pc::set_host(nullptr);
    if (write(report[1], where, sizeof where) != sizeof where) _exit(91);
    _exit(status);
  }
  close(report[1]);
  for (int k = 0; k < 3000 && !catches_sigint(child); ++k) usleep(10 * 1000);
  ASSERT_TRUE(catches_sigint(child)) << "the window host never took SIGINT over";
  usleep(1500 * 1000);
  kill(child, SIGINT);
  const int status = end_of(child, 20);
  char where[2] = {'?', '?'};
  const ssize_t got = read(report[0], where, sizeof where);
  close(report[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(got, 2);
  EXPECT_EQ(where[0], 'g') << "the intro had begun";
  EXPECT_EQ(where[1], 'b') << "its beams were beeping";
}

// ---------------------------------------------------------------------------
// The built program with bad files on its command line: record and trace
// files that cannot be written, a record cut off at any byte and played
// again, a binary script, and a clock at its largest.

struct ProgramOutcome {
  int status;
  std::string out, err;
};

ProgramOutcome run_program_file(const fs::path& dir, const std::string& args) {
  const std::string command = "cd '" + dir.string() + "' && '" VELNOX_PROGRAM "' " + args +
                              " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  return ProgramOutcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(dir / "out.txt"),
                        read_text(dir / "err.txt")};
}

class BadProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(VELNOX_TEST_BMP, scratch_.work() / "VELNOX.BMP");
    write_text(scratch_.work() / "game.txt", to_the_playfield('2') +
                                                 "hold alt 40\nhold rshift 30\nhold lshift+alt 9\n"
                                                 "key space\n");
  }
  ProgramOutcome run(const std::string& args) { return run_program_file(scratch_.work(), args); }
  Scratch scratch_;
};

TEST_F(BadProgramFiles, RecordAndTraceThatCannotBeMadeEndAtOnceWithAMessage) {
  const struct {
    const char* args;
    const char* says;
  } rows[] = {
      {"--headless --script game.txt --record nodir/r.txt", "velnox: nodir/r.txt: cannot write the record"},
      {"--headless --script game.txt --trace nodir/t.txt", "velnox: nodir/t.txt: cannot write the trace"},
      {"--headless --script game.txt --record .", "velnox: .: cannot write the record"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const ProgramOutcome r = run(row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "") << "nothing was run";
    EXPECT_EQ(r.err.rfind(row.says, 0), 0u) << r.err;
  }
}

TEST_F(BadProgramFiles, RecordOnAFullDeviceSaysSoAndTheRunGoesOn) {
  const ProgramOutcome r = run("--headless --script game.txt --record /dev/full");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(kLoadingLines, 0), 0u);
  EXPECT_NE(r.err.find("velnox: /dev/full: cannot write the record\n"), std::string::npos) << r.err;
  // Said once, not at every read.
  EXPECT_EQ(r.err.find("cannot write the record"), r.err.rfind("cannot write the record")) << r.err;
}

TEST_F(BadProgramFiles, RecordCutOffAtAnyByteIsAScriptOrNamesItsLine) {
  ASSERT_EQ(run("--headless --script game.txt --record r.txt").status, 0);
  const std::string record = read_text(scratch_.work() / "r.txt");
  ASSERT_GT(record.size(), 200u);
  int taken = 0, refused = 0;
  std::vector<std::size_t> refused_at;
  for (std::size_t n = 0; n <= record.size(); ++n) {
    pc::Script script;
    std::string error;
    if (pc::parse_script(std::string_view(record).substr(0, n), script, error)) {
      ++taken;
    } else {
      ++refused;
      refused_at.push_back(n);
      EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
  }
  EXPECT_GT(taken, 0);
  EXPECT_GT(refused, 0) << "a cut inside an item's word is refused";
  // Played again by the program: a cut record ends cleanly, a refused one
  // ends at once with its message.
  for (const std::size_t n : {record.size() / 3, record.size() / 2, record.size() - 1, refused_at.front(),
                              refused_at.back()}) {
    SCOPED_TRACE(n);
    write_text(scratch_.work() / "cut.txt", record.substr(0, n));
    pc::Script script;
    std::string error;
    const bool ok = pc::parse_script(record.substr(0, n), script, error);
    const ProgramOutcome r = run("--headless --script cut.txt");
    if (ok) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.rfind(kLoadingLines, 0), 0u);
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "velnox: cut.txt: " + error + "\n");
    }
  }
}

TEST_F(BadProgramFiles, BinaryScriptEndsAtOnceWithAShortMessage) {
  std::string binary;
  for (int k = 0; k < (1 << 16); ++k) binary.push_back(static_cast<char>((k * 7 + k / 256) % 256));
  write_text(scratch_.work() / "binary.txt", binary);
  const ProgramOutcome r = run("--headless --script binary.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("velnox: binary.txt: line 1: unknown item \"", 0), 0u) << r.err;
  EXPECT_LT(r.err.size(), 250u);
}

TEST_F(BadProgramFiles, ClockAtItsLargestRunsOn) {
  // The clock stops at its largest value; the waves' seeds are its low bits.
  const ProgramOutcome r = run("--headless --clock 9223372036854775807 --script game.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(kLoadingLines), std::string::npos);
}

}  // namespace
