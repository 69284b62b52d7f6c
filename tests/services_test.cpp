// The PC services on the headless host, and bad keys given to a whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/gameover.h"
#include "game/state.h"
#include "hosts/headless/host_headless.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"
#include "tests/support/ending_host.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/text_mode_rows.h"

namespace {

using velnox_test::Headless;

using velnox_test::Scratch;

// A file's path in the test's scratch folder.
std::string in(const Scratch& scratch, const std::string& name) {
  return (scratch.work() / name).string();
}

using velnox_test::write_text;

// ---- The text-mode read -------------------------------------------------

class TextRead : public ::testing::TestWithParam<velnox_test::TextModeRow> {};

// A row of the table turns the 1000 base bytes into the file's contents, the bytes the first read
// must store, and those the second read on the same handle must give. The loop runs the whole
// check twice, by disk path and by memory name, so the two sources cannot drift apart.
TEST_P(TextRead, StoresWhatTheOldRunTimeStored) {
  const Scratch scratch;
  const velnox_test::TextModeRow& row = GetParam();
  const velnox_test::Bytes base = velnox_test::plain_bytes(1000);
  const velnox_test::Bytes stored = row.stored(base), second = row.second(base);
  Headless pc_box;
  const std::string path = in(scratch, std::string("read_") + row.name);
  const velnox_test::Bytes file = row.file(base);
  velnox_test::write_bytes(path, file);
  // The same bytes held in memory read alike.
  pc::set_memory_file("IN_MEMORY.BMP", file);

  for (const std::string& name : {path, std::string("IN_MEMORY.BMP")}) {
    SCOPED_TRACE(name);
    const int h = pc::open(name.c_str(), 1);
    ASSERT_GE(h, 0);
    // The buffer is four bytes longer than the read and filled with 0xEE, so a write past the
    // count, or past a shorter result, shows up in the loop below.
    std::vector<unsigned char> buf(row.count + 4, 0xEE);
    const int n = pc::read(h, buf.data(), row.count);
    ASSERT_EQ(n, static_cast<int>(stored.size()));
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), buf.begin()));
    // This starts at n, not at row.count: when the read stores fewer bytes than were asked for,
    // the rest of the requested range must be left alone too.
    for (std::size_t k = static_cast<std::size_t>(n); k < buf.size(); ++k) {
      ASSERT_EQ(buf[k], 0xEE) << "byte " << k << " beyond the stored ones was written";
    }
    std::vector<unsigned char> more(row.count + 1, 0);
    const int m = pc::read(h, more.data(), row.count);
    // A failed read gives -1, which max turns into an empty range; without it the end iterator
    // would come before the beginning.
    EXPECT_EQ(velnox_test::Bytes(more.begin(), more.begin() + std::max(m, 0)), second);
    EXPECT_EQ(pc::close(h), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TextRead, ::testing::ValuesIn(velnox_test::text_mode_rows()),
                         [](const ::testing::TestParamInfo<velnox_test::TextModeRow>& p) {
                           // The row's name serves both as the test's name and as part of the file
                           // name, so it must be unique in the table and made of letters, digits
                           // and underscores.
                           return std::string(p.param.name);
                         });

// A text-mode read changes data at code 13 (return) and stops at code 26 (Ctrl-Z). With neither
// present, 350 bytes asked for must be 350 bytes stored, unchanged.
TEST(TextReadFile, AWholeSpriteTableWithoutReturnsLoadsExactly) {
  const Scratch scratch;
  Headless pc_box;
  std::string bytes;
  for (int k = 0; k < 350; ++k) {
    const int b = (k * 7) % 256;
    // Since 7 and 256 share no factor, the steps run through all the byte values, so the two
    // special ones do come up: k = 75 gives 525 % 256 = 13 and k = 150 gives 1050 % 256 = 26. Both
    // are replaced by 10.
    bytes.push_back(static_cast<char>(b == 13 || b == 26 ? 10 : b));
  }
  const std::string path = in(scratch, "table");
  // The extra "tail" makes the file longer than the table, so the read has to stop at its count
  // and not at the end of the file.
  write_text(path, bytes + "tail");
  const int h = pc::open(path.c_str(), 1);
  ASSERT_GE(h, 0);
  unsigned char table[350] = {};
  EXPECT_EQ(pc::read(h, table, 350), 350);
  EXPECT_EQ(std::string(table, table + 350), bytes);
  pc::close(h);
}

// Failures come back as -1 from open, read and close alike, whether the handle is negative, was
// never given out or has been closed already.
TEST(TextReadFile, MissingFileAndBadHandles) {
  const Scratch scratch;
  Headless pc_box;
  EXPECT_EQ(pc::open(in(scratch, "no_such_file").c_str(), 1), -1);
  unsigned char b[4];
  EXPECT_EQ(pc::read(-1, b, 4), -1);
  EXPECT_EQ(pc::read(12345, b, 4), -1);
  EXPECT_EQ(pc::close(-1), -1);
  // Only reading is offered.
  const std::string path = in(scratch, "write");
  write_text(path, "x");
  // The file exists at this point, so the -1 comes from the mode 2 and not from a missing file.
  EXPECT_EQ(pc::open(path.c_str(), 2), -1);
  const int h = pc::open(path.c_str(), 1);
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::close(h), 0);
  // A handle is dead after its first close: a second close and a read on it both fail.
  EXPECT_EQ(pc::close(h), -1);
  EXPECT_EQ(pc::read(h, b, 4), -1);
}

// The same path exists on disk and in memory with different contents, so the text that comes back
// tells which of the two was opened.
TEST(TextReadFile, AFileInMemoryStandsInForItsOwnNameUntilForgotten) {
  const Scratch scratch;
  Headless pc_box;
  const std::string path = in(scratch, "held");
  write_text(path, "on disk");
  const std::string held = "in memory";
  pc::set_memory_file(path.c_str(),
                      {reinterpret_cast<const unsigned char*>(held.data()), held.size()});
  // Opens, reads once and closes. A name that cannot be opened gives "(none)", which differs from
  // both texts; the 32 bytes are more than either text needs.
  const auto read_all = [](const std::string& name) {
    const int h = pc::open(name.c_str(), 1);
    if (h < 0) return std::string("(none)");
    unsigned char b[32] = {};
    const int n = pc::read(h, b, sizeof b);
    pc::close(h);
    return std::string(b, b + std::max(n, 0));
  };
  EXPECT_EQ(read_all(path), "in memory");
  // Two handles on it read on their own.
  const int a = pc::open(path.c_str(), 1), b = pc::open(path.c_str(), 1);
  unsigned char x[3] = {}, y[2] = {};
  EXPECT_EQ(pc::read(a, x, 3), 3);
  EXPECT_EQ(pc::read(b, y, 2), 2);
  // Handle a gives "in " and b gives "in". With one shared position b would go on where a stopped
  // and give "me", making "in me".
  EXPECT_EQ(std::string(x, x + 3) + std::string(y, y + 2), "in in");
  pc::close(a);
  pc::close(b);
  // Another spelling is looked for as a file.
  EXPECT_EQ(read_all(path + "x"), "(none)");
  // A null name drops the file held in memory, and the path leads to the disk again.
  pc::set_memory_file(nullptr, {});
  EXPECT_EQ(read_all(path), "on disk");
  // Put back once more so that reset_services has something to forget; otherwise the last check
  // would pass without it.
  pc::set_memory_file(path.c_str(),
                      {reinterpret_cast<const unsigned char*>(held.data()), held.size()});
  pc::reset_services();
  EXPECT_EQ(read_all(path), "on disk");
}

// ---- Keys ----------------------------------------------------------------

struct KeyCase {
  const char* name;
  // What getch must return, in order: one code for an ordinary key, or 0 and then the scan code
  // for an extended one.
  std::vector<int> codes;
};

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

// The key under test is followed by a "z". If getch gave one code too many or too few, the "z"
// would turn up in the wrong place.
TEST_P(KeyCodes, GetchGivesThePcCodes) {
  const KeyCase& c = GetParam();
  Headless pc_box;
  pc_box.key(c.name);
  pc_box.key("z");
  std::vector<int> got;
  // A result of -1 means the body returned by itself; running out of keys would end the run with 0
  // instead.
  EXPECT_EQ(pc_box.run([&] {
    for (std::size_t k = 0; k < c.codes.size(); ++k) got.push_back(pc::getch());
    // Both codes of an extended key come from one entry: the next key follows.
    EXPECT_EQ(pc::getch(), 'z');
  }),
            -1);
  EXPECT_EQ(got, c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyCodes,
    ::testing::Values(KeyCase{"a", {97}}, KeyCase{"A", {65}}, KeyCase{"#", {35}},
                      KeyCase{"enter", {13}}, KeyCase{"esc", {27}}, KeyCase{"space", {32}},
                      KeyCase{"backspace", {8}}, KeyCase{"tab", {9}}, KeyCase{"ctrl-c", {3}},
                      KeyCase{"ctrl-a", {1}}, KeyCase{"ctrl-z", {26}}, KeyCase{"ctrl-2", {0, 3}},
                      KeyCase{"up", {0, 72}}, KeyCase{"down", {0, 80}}, KeyCase{"left", {0, 75}},
                      KeyCase{"right", {0, 77}}, KeyCase{"home", {0, 71}}, KeyCase{"end", {0, 79}},
                      KeyCase{"pgup", {0, 73}}, KeyCase{"pgdn", {0, 81}}, KeyCase{"ins", {0, 82}},
                      KeyCase{"del", {0, 83}}, KeyCase{"f1", {0, 59}}, KeyCase{"f10", {0, 68}}),
    [](const ::testing::TestParamInfo<KeyCase>& p) {
      // The key's name; a dash becomes an underscore, any other sign its code.
      std::string n;
      // Test names may hold just letters, digits and underscores, so "ctrl-c" becomes "ctrl_c" and
      // "#" becomes "code35".
      for (const char ch : std::string(p.param.name)) {
        // The cast matters because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(ch))) {
          n += ch;
        } else if (ch == '-') {
          n += '_';
        } else {
          n += "code" + std::to_string(static_cast<unsigned char>(ch));
        }
      }
      return n;
    });

// Goes from name to the pair of codes and back. The names in the list are spelled the way key_name
// writes them, or the comparison would fail.
TEST(KeyNames, NamesRoundTrip) {
  for (const char* name : {"a", "Z", "7", "enter", "esc", "space", "tab", "backspace", "ctrl-c",
                           "ctrl-2", "up", "del", "f1", "f10"}) {
    uint8_t ascii = 0, scan = 0;
    ASSERT_TRUE(pc::key_by_name(name, ascii, scan)) << name;
    EXPECT_EQ(pc::key_name(ascii, scan), name);
  }
  uint8_t ascii = 0, scan = 0;
  EXPECT_FALSE(pc::key_by_name("", ascii, scan));
  EXPECT_FALSE(pc::key_by_name(" ", ascii, scan));
  EXPECT_FALSE(pc::key_by_name("f11", ascii, scan));
  EXPECT_FALSE(pc::key_by_name("ctrl-1", ascii, scan));
  EXPECT_FALSE(pc::key_by_name("\x7f", ascii, scan));
  // Key names are accepted with a capital too, but a single letter keeps its case: "Z" comes back
  // as "Z" above. This spelling cannot join the round trip, because the same key is written
  // "enter".
  EXPECT_TRUE(pc::key_by_name("Enter", ascii, scan));
  EXPECT_EQ(ascii, 13);
}

// The limit counts entries, not codes. Ten ordinary keys and five extended ones fill the 15 places
// and yield 10 + 5 * 2 = 20 codes.
TEST(KeyBuffer, HoldsFifteenKeysAndDropsMore) {
  Headless pc_box;
  for (int k = 0; k < 15; ++k) {
    // Every third an extended key: still one entry.
    const bool extended = k % 3 == 2;
    ASSERT_TRUE(pc::keyboard_push(extended ? 0 : static_cast<uint8_t>('a' + k),
                                  static_cast<uint8_t>(extended ? 59 + k : 0)))
        << k;
  }
  // The buffer is full, so the push reports false, and the "x" must not turn up among the codes
  // read below.
  EXPECT_FALSE(pc::keyboard_push('x', 0));
  std::vector<int> got;
  // The sixteenth read finds the buffer empty and the script out of keys.
  EXPECT_EQ(pc_box.run([&] {
    // The loop has no exit of its own: the getch that finds nothing left ends the run with status
    // 0, which leaves it.
    for (;;) got.push_back(pc::getch());
  }),
            0);
  std::vector<int> want;
  for (int k = 0; k < 15; ++k) {
    if (k % 3 == 2) {
      want.push_back(0);
      want.push_back(59 + k);
    } else {
      want.push_back('a' + k);
    }
  }
  EXPECT_EQ(got, want);
  // The count goes by getch calls, so an extended key counts twice and the last call, which got
  // nothing, counts as well: 20 + 1 = 21.
  EXPECT_EQ(pc_box.keys_read(), static_cast<int>(want.size()) + 1);
}

// Code 3 reaches the caller like any other key; getch itself does not end the run on it.
TEST(KeyBuffer, CtrlCIsAnOrdinaryCodeAndClearEmpties) {
  Headless pc_box("key ctrl-c\nkey q\n");
  int first = -1, second = -1;
  EXPECT_EQ(pc_box.run([&] {
    first = pc::getch();
    second = pc::getch();
  }),
            -1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 'q');
  pc::keyboard_push('a', 0);
  pc::keyboard_clear();
  // Both scripted keys are used up, so a status of 0 proves the pushed "a" is gone. Had it stayed,
  // getch would have returned it and the run would have given -1.
  EXPECT_EQ(pc_box.run([] { pc::getch(); }), 0);
}

// Each keyflags call uses up one count of the current hold. Right shift gives 1 twice, left shift
// with alt gives 2 + 8 = 0x0A, then the hold added by code gives 4, and with none left the answer
// is 0.
TEST(KeyFlags, HoldsThenNoneThenASource) {
  Headless pc_box("hold rshift 2\nhold lshift+alt 1\n");
  pc_box.hold(pc::kCtrl, 1);
  std::vector<int> got;
  for (int k = 0; k < 5; ++k) got.push_back(pc::keyflags());
  EXPECT_EQ(got, (std::vector<int>{1, 1, 0x0A, 4, 0}));
  int calls = 0;
  // Once a source is set, keyflags asks it anew on each call instead of giving the 0 of the
  // used-up holds.
  pc_box.flags_source([&] { return static_cast<uint8_t>(++calls); });
  EXPECT_EQ(pc::keyflags(), 1);
  EXPECT_EQ(pc::keyflags(), 2);
}

// ---- Console -------------------------------------------------------------

// True when the 8 x 8 cell at pixel (x, y) shows character c in colour 3 on black.
bool cell_shows(int x, int y, unsigned char c) {
  const uint8_t* glyph = gfx::glyph8x8(c);
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      // The top bit of a glyph row is its leftmost pixel, so b = 0 looks at bit 7. Clear bits must
      // be black, which means the cell's old background has to be gone as well.
      const int want = (glyph[r] >> (7 - b)) & 1 ? 3 : 0;
      if (gfx::getpixel(x + b, y + r) != want) return false;
    }
  }
  return true;
}

// Sequences count rows and columns from 1, text_cell and the cursor from 0: "5;10" is row 4,
// column 9. Missing numbers count as 1, and numbers too large stop at the last row and column.
TEST(Console, TextModeLinesAndCursorSequence) {
  Headless pc_box;
  pc::printf("\n ab");
  EXPECT_EQ(pc::text_cell(1, 1), 'a');
  EXPECT_EQ(pc::text_cell(1, 2), 'b');
  pc::printf("\ncd");  // a new line starts at column 0
  EXPECT_EQ(pc::text_cell(2, 0), 'c');
  pc::printf("\x1b[5;10Hx\x1b[2J\x1b[1my");  // other sequences do nothing
  EXPECT_EQ(pc::text_cell(4, 9), 'x');
  EXPECT_EQ(pc::text_cell(4, 10), 'y');
  pc::printf("\x1b[;f");
  EXPECT_EQ(pc::console_cursor().row, 0);
  EXPECT_EQ(pc::console_cursor().col, 0);
  pc::printf("\x1b[99;99f");
  EXPECT_EQ(pc::console_cursor().row, 24);
  EXPECT_EQ(pc::console_cursor().col, 79);
  // The host's log keeps the raw bytes as printed, including the sequences that the screen
  // ignores.
  EXPECT_EQ(pc_box.console(), "\n ab\ncd\x1b[5;10Hx\x1b[2J\x1b[1my\x1b[;f\x1b[99;99f");
}

TEST(Console, TextModeWrapsAndScrolls) {
  Headless pc_box;
  pc::printf("top\n");
  // After "top" the cursor is on row 1. Twenty-three new lines bring it to row 24, and the last
  // one scrolls the screen once.
  for (int k = 0; k < 24; ++k) pc::printf("\n");
  // The first line has scrolled away.
  EXPECT_EQ(pc::text_cell(0, 0), ' ');
  EXPECT_EQ(pc::console_cursor().row, 24);
  // The A lands at row 24, column 79. The B needs a new row, so the screen scrolls and takes the A
  // up to row 23.
  pc::printf("\x1b[25;80fAB");  // the last cell, then a wrap and a scroll
  EXPECT_EQ(pc::text_cell(23, 79), 'A');
  EXPECT_EQ(pc::text_cell(24, 0), 'B');
}

TEST(Console, RendersTheTextScreenInTheEightByEightFace) {
  Headless pc_box;
  pc::printf("\x1b[3;5fQ");
  // 80 x 25 cells of 8 x 8 pixels, one byte a pixel. The Q, at row 2 and column 4, therefore
  // starts at x = 32, y = 16.
  std::vector<uint8_t> pixels(640 * 200);
  const uint64_t v = pc::text_version();
  // The Q already left the cursor at row 2, column 5, exactly where this sequence puts it; the
  // version must rise all the same.
  pc::printf("\x1b[3;6f");
  EXPECT_GT(pc::text_version(), v);
  pc::render_text_screen(pixels.data());
  const uint8_t* glyph = gfx::glyph8x8('Q');
  int lit = 0;
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      ASSERT_EQ(pixels[static_cast<std::size_t>((16 + r) * 640 + 32 + b)],
                (glyph[r] >> (7 - b)) & 1);
      lit += (glyph[r] >> (7 - b)) & 1;
    }
  }
  // Guards against an empty glyph, for which the comparison above would prove nothing.
  EXPECT_GT(lit, 0);
  // Everything outside that cell and the cursor's is dark.
  int others = 0;
  for (std::size_t k = 0; k < pixels.size(); ++k) others += pixels[k];
  EXPECT_EQ(others, lit + 16);  // the cursor: two rows of 8 at row 2, column 5
}

// The screen is first filled with colour 2, which printed cells do not use, so both the cells and
// whatever lies outside them can be checked.
TEST(Console, GraphicsModeDrawsAtTheCursorSequence) {
  Headless pc_box;
  velnox_test::open_graphics();
  gfx::setcolor(1);
  gfx::setfillstyle(1, 2);
  gfx::bar(0, 0, 319, 199);
  pc::printf("\x1b[18;20f");
  pc::printf("K");
  // Row 18 and column 20 counted from 1 are 17 and 19 from 0, so the cell starts at x = 19 * 8 =
  // 152, y = 17 * 8 = 136.
  EXPECT_TRUE(cell_shows(152, 136, 'K'));
  EXPECT_EQ(pc::console_cursor().col, 20);
  // The grid is 40 x 25: column 60 is clamped to the last one.
  pc::printf("\x1b[2;60fZ");
  EXPECT_TRUE(cell_shows(312, 8, 'Z'));
  // Nothing else was touched.
  EXPECT_EQ(velnox_test::count_pixels(0, 0, 319, 199, 2), 320 * 200 - 128);
  // The drawing colour stays the program's.
  EXPECT_EQ(gfx::getcolor(), 1);
}

TEST(Console, GraphicsScrollMovesEveryPixelAsThePixelByPixelCopyDid) {
  Headless pc_box;
  velnox_test::open_graphics();
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x) gfx::putpixel(x, y, (x * 7 + y * 13 + x * y) % 5);
  // The screen one text row higher, each pixel read and written the old way:
  // every row takes the row 8 below it, the last 8 rows black.
  std::vector<uint8_t> want(gfx::screen(), gfx::screen() + gfx::kWidth * gfx::kHeight);
  // The expected picture has to be built before the print, since getpixel reads the live screen
  // that the scroll is about to change.
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x)
      want[static_cast<std::size_t>(y * gfx::kWidth + x)] =
          static_cast<uint8_t>(y + 8 < gfx::kHeight ? gfx::getpixel(x, y + 8) : 0);
  const uint64_t version = gfx::screen_version();
  pc::printf("\x1b[25;1f\n");  // a new line past the last row
  EXPECT_GT(gfx::screen_version(), version);
  EXPECT_EQ(std::vector<uint8_t>(gfx::screen(), gfx::screen() + want.size()), want);
  EXPECT_EQ(pc::console_cursor().row, 24);
  EXPECT_EQ(pc::console_cursor().col, 0);
}

// The size passed to gets includes the closing zero, so 40 leaves 39 characters: all 20 of the "a"
// and the first 19 of the 25 "b". The buffer is ten bytes longer to catch a write beyond that
// size.
TEST(Console, GetsKeepsThirtyNineCharacters) {
  Headless pc_box;
  pc_box.line(std::string(20, 'a') + std::string(25, 'b'));
  char buf[50];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(pc_box.run([&] { pc::gets(buf, 40); }), -1);
  EXPECT_EQ(std::string(buf), std::string(20, 'a') + std::string(19, 'b'));
  EXPECT_EQ(std::string(buf + 40, 10), std::string(10, '#')) << "wrote past the 40 bytes";
  // Refused characters are not echoed either.
  EXPECT_EQ(pc_box.console(), std::string(20, 'a') + std::string(19, 'b') + "\n");
}

// Tab, Ctrl-A, Esc, Up and Ctrl-2 must leave no trace in the line or the echo. Up is the telling
// one: its second code, 72, is also the letter H, so gets has to drop both codes together.
TEST(Console, GetsRefusesWhatIsNotPrintableAndErases) {
  Headless pc_box(
      "key A\nkey tab\nkey ctrl-a\nkey esc\nkey up\nkey B\nkey C\nkey backspace\nkey D\n"
      "key ctrl-2\nkey enter\n");
  velnox_test::open_graphics();
  pc::printf("\x1b[18;20f");
  char buf[40];
  EXPECT_EQ(pc_box.run([&] { pc::gets(buf, sizeof buf); }), -1);
  EXPECT_STREQ(buf, "ABD");
  // Backspace is echoed as back, blank, back: it wipes the C and leaves the cursor on its cell,
  // where the D then goes.
  EXPECT_EQ(pc_box.console(), "\x1b[18;20fABC\b \bD\n");
  EXPECT_TRUE(cell_shows(152, 136, 'A'));
  EXPECT_TRUE(cell_shows(160, 136, 'B'));
  EXPECT_TRUE(cell_shows(168, 136, 'D'));
  EXPECT_TRUE(cell_shows(176, 136, ' '));
}

// Backspace with nothing typed is not echoed, so the cursor cannot move back over a prompt. A
// buffer of one byte has room for just the closing zero: "xyz" is read up to its end, but neither
// stored nor echoed.
TEST(Console, GetsBackspaceOnAnEmptyLineAndTinyBuffers) {
  Headless pc_box("key backspace\nline\nline xyz\n");
  char buf[40];
  char one[1] = {'#'};
  EXPECT_EQ(pc_box.run([&] {
    pc::gets(buf, sizeof buf);
    pc::gets(one, sizeof one);
  }),
            -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(pc_box.console(), "\n\n");
}

// ---- Time, speaker, generator, exit ---------------------------------------

TEST(Timing, DelayMovesTheVirtualClockAndTimeFollows) {
  // Scripted times are handed out first, one a call. After them the time follows the virtual
  // clock: the default start plus 2000 ms, which is 2 seconds.
  Headless pc_box("time 70000\ntime 5\n");
  EXPECT_EQ(pc_box.now_ms(), 0);
  EXPECT_EQ(pc::time(), 70000);
  EXPECT_EQ(pc::time(), 5);
  pc::delay(60);
  pc::delay(1940);
  EXPECT_EQ(pc_box.now_ms(), 2000);
  EXPECT_EQ(pc::time(), pc::HeadlessConfig::kDefaultClock + 2);
}

// A nosound is logged as 0 Hz, also when the speaker is silent already, which makes four entries.
// sound_calls counts the two calls of sound alone.
TEST(Speaker, EveryCallIsLoggedWithItsTime) {
  Headless pc_box;
  pc::sound(440);
  pc::delay(1);
  pc::nosound();
  pc::nosound();
  pc::delay(9);
  pc::sound(300);
  const auto& log = pc_box.speaker();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].ms, 0);
  EXPECT_EQ(log[0].hz, 440u);
  EXPECT_EQ(log[1].ms, 1);
  EXPECT_EQ(log[1].hz, 0u);
  EXPECT_EQ(log[3].ms, 10);
  EXPECT_EQ(log[3].hz, 300u);
  EXPECT_EQ(pc_box.sound_calls(), 2);
}

// The sequence depends on the seed alone. A fresh start, srand(1) and reset_services must all lead
// to the same first number, 16838.
TEST(Generator, StartsAtSeedOneAndRepeatsForASeed) {
  Headless pc_box;
  std::vector<int> first;
  for (int k = 0; k < 5; ++k) first.push_back(pc::rand());
  EXPECT_EQ(first, (std::vector<int>{16838, 5758, 10113, 17515, 31051}));
  pc::srand(1);
  EXPECT_EQ(pc::rand(), 16838);
  pc::srand(12345);
  std::vector<int> a, b;
  for (int k = 0; k < 100; ++k) a.push_back(pc::rand());
  pc::srand(12345);
  for (int k = 0; k < 100; ++k) b.push_back(pc::rand());
  EXPECT_EQ(a, b);
  pc::reset_services();
  EXPECT_EQ(pc::rand(), 16838);
}

// The seed is fixed, so the result is the same on each run and the limits cannot fail by chance.
// The eight buckets look at the lowest three bits: 400000 / 8 = 50000 each, within 2000.
TEST(Generator, CoversItsWholeRange) {
  Headless pc_box;
  pc::srand(0xFFFF);
  int lo = 32767, hi = 0;
  std::vector<int> histogram(8, 0);
  for (int k = 0; k < 400000; ++k) {
    const int r = pc::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
    ++histogram[static_cast<std::size_t>(r % 8)];
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
  for (const int n : histogram) EXPECT_NEAR(n, 50000, 2000);
}

// Counts the Frame objects destroyed. It is shared by the runs, so a test sets it to 0 before
// counting.
int unwound = 0;

struct Frame {
  ~Frame() { ++unwound; }
};

// Ends the run at the bottom of `depth` nested calls.
int dive(int depth, int status);
// A volatile pointer must be read again at each call, which keeps the compiler from seeing the
// callee and folding the recursion into a loop.
int (*volatile next_level)(int, int) = dive;

int dive(int depth, int status) {
  const Frame frame;
  // The 1 added after the call leaves work to do on return, so this is not a tail call and each
  // level keeps its own stack frame.
  if (depth > 0) return next_level(depth - 1, status) + 1;
  pc::exit(status);
}

TEST(Exit, EndsTheRunFromAnyDepth) {
  Headless pc_box;
  unwound = 0;
  EXPECT_EQ(pc_box.run([] { dive(200, 7); }), 7);
  // Depths 200 down to 0 are 201 frames. Their destructors run because the exit travels up as an
  // exception; a jump out of the run would skip them.
  EXPECT_EQ(unwound, 201);  // every level was left cleanly
  EXPECT_EQ(pc_box.run([] { dive(3, 0); }), 0);
  EXPECT_EQ(pc_box.run([] {}), -1);
}

TEST(Services, ResetPutsEverythingBack) {
  Headless pc_box;
  pc::printf("junk\x1b[");  // an unfinished sequence too
  pc::keyboard_push('a', 0);
  pc::reset_services();
  EXPECT_EQ(pc::text_cell(0, 0), ' ');
  EXPECT_EQ(pc::console_cursor().row, 0);
  EXPECT_EQ(pc::console_cursor().col, 0);
  // If the half-read sequence had outlived the reset, this "x" would be taken as its next
  // character and not reach the screen.
  pc::printf("x");
  EXPECT_EQ(pc::text_cell(0, 0), 'x');
  EXPECT_EQ(pc_box.run([] { pc::getch(); }), 0);  // the buffer was emptied
}

// There is no run() around this body to catch the exit, so the test catches the ExitRequest
// itself. With no host to supply a key, getch ends with status 0 rather than wait.
TEST(Services, WithoutAHostNothingCrashes) {
  pc::set_host(nullptr);
  pc::delay(5);
  pc::sound(100);
  pc::nosound();
  EXPECT_EQ(pc::keyflags(), 0);
  EXPECT_GT(pc::time(), 0);
  pc::keyboard_clear();
  bool ended = false;
  try {
    pc::getch();
  } catch (const pc::ExitRequest& e) {
    ended = e.status == 0;
  }
  EXPECT_TRUE(ended);
}

// ---- The headless host's outputs ------------------------------------------

using velnox_test::read_text;

// One scripted key and two reads make three shots: one at the read that gets the key, one at the
// read that finds none, and one at shutdown. The virtual clock gives the times in the sound log.
TEST(HeadlessOutputs, ShotsAtEveryKeyReadAndAtTheEndAndTheSoundLog) {
  const Scratch scratch;
  const std::string dir = in(scratch, "shots");
  const std::string log = in(scratch, "sound.log");
  Headless pc_box;  // resets the services; the host under test replaces its host
  pc::Script script;
  script.keys.push_back(pc::KeyPress{'a', 0x1E});
  pc::HeadlessConfig config;
  config.shots = dir;
  config.sound_log = log;
  config.echo_stdout = false;
  config.notes = false;
  pc::HeadlessHost host(script, config);
  std::string error;
  // The outputs are opened before the host is installed, so a folder or log that cannot be made
  // stops the test here with its message.
  ASSERT_TRUE(host.open_outputs(error)) << error;
  pc::set_host(&host);
  pc::printf("hello");
  pc::getch();  // shot 1: the text screen
  velnox_test::open_graphics();
  pc::sound(440);
  pc::delay(3);
  pc::nosound();
  pc::nosound();
  bool ended = false;
  try {
    pc::getch();  // shot 2: graphics; then the keys are used up
  } catch (const pc::ExitRequest& e) {
    ended = e.status == 0;
  }
  EXPECT_TRUE(ended);
  host.shutdown(0);  // shot 3
  host.shutdown(0);  // only once
  // The host is a local object, so it is taken out before it goes out of scope.
  pc::set_host(nullptr);
  EXPECT_EQ(host.shots_written(), 3);
  const std::string png("\x89PNG", 4);
  for (const char* name : {"001.png", "002.png", "003.png"}) {
    EXPECT_EQ(read_text(dir + "/" + name).substr(0, 4), png) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/004.png"));
  // Unlike the speaker list in memory, the file gets no line for the second nosound, since the
  // speaker was off already.
  EXPECT_EQ(read_text(log), "0 440\n3 off\n");
}

TEST(HeadlessOutputs, UnwritablePlacesAreReported) {
  const Scratch scratch;
  // An ordinary file stands where a folder is needed, so creating anything below it fails whatever
  // the user's rights are.
  const std::string file = in(scratch, "plain_file");
  write_text(file, "x");
  pc::HeadlessConfig config;
  config.shots = file + "/shots";
  pc::HeadlessHost a({}, config);
  std::string error;
  EXPECT_FALSE(a.open_outputs(error));
  EXPECT_NE(error.find("shots"), std::string::npos);
  // With the shots path still set, the second host would fail on that first and the sound log
  // would go untested.
  config.shots.clear();
  config.sound_log = file + "/sound.log";
  pc::HeadlessHost b({}, config);
  EXPECT_FALSE(b.open_outputs(error));
  EXPECT_NE(error.find("sound log"), std::string::npos);
}

// ---- Bad keys through a whole run -----------------------------------------
// Keys outside 7-bit ASCII at every prompt of a whole run, the extended key
// that reads as Ctrl-C, and the name prompt given codes of every kind and a
// line of 10,000 characters.

namespace v = velnox;
using velnox_test::EndingHost;
using velnox_test::expect_graphics_sane;
using velnox_test::InBuildFolder;
using velnox_test::note_frame;
using velnox_test::run_frames;
using velnox_test::run_program;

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
      // The codes climb in steps of 11 from 128. The highest, at k = 10, is 238, so the cast to
      // eight bits loses nothing.
      const auto code = static_cast<uint8_t>(128 + k * 11);
      host.keys.push_back(extended ? pc::KeyPress{0, code} : pc::KeyPress{code, 0x56});
    }
    int16_t speed = -1, level = -1;
    // The lambdas below capture nothing, so they reach the locals through these static pointers,
    // which are set anew on each pass of the loop.
    static int16_t* speed_seen;
    static int16_t* level_seen;
    speed_seen = &speed;
    level_seen = &level;
    const int status = run_program(host, [] {
      // The two values are copied after each frame, so what is checked later is what they held at
      // the last frame of the game.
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
  // Two keys were queued, and the "x" is still there: the 0 and the 3 came from one entry, and
  // nothing asked for a key after them.
  EXPECT_EQ(host.keys.size(), 1u) << "the run ended at the first key wait";
  EXPECT_FALSE(gfx::graphics_open());
}

TEST(BadKeys, NamePromptKeepsPrintableSevenBitCharactersOnly) {
  // This object has the same name as the namespace, yet pc::KeyPress below still works: a name
  // before :: is looked up among namespaces and types, not variables.
  velnox_test::Headless pc;
  velnox_test::open_graphics();
  EndingHost host;
  // The letters A to D are mixed with codes above 127, extended keys, 0x7F and Esc, all of which
  // gets must drop. Code 13 ends the line, and the final space answers the key wait after it.
  for (const pc::KeyPress k : std::initializer_list<pc::KeyPress>{{0xE9, 0x12},
                                                                  {'A', 0x1E},
                                                                  {0x80, 0},
                                                                  {0, 0x85},
                                                                  {'B', 0x30},
                                                                  {0xFF, 0xFF},
                                                                  {0x7F, 0x0E},
                                                                  {'C', 0x2E},
                                                                  {0, 0xE0},
                                                                  {0x1B, 0x01},
                                                                  {'D', 0x20},
                                                                  {13, 0x1C},
                                                                  {' ', 0x39}})
    host.keys.push_back(k);
  // EndingHost now supplies the keys in place of the headless host, while pc.run still catches an
  // exit; -1 shows that game_over returned by itself.
  pc::set_host(&host);
  v::fr = 1;
  EXPECT_EQ(pc.run(v::game_over), -1);
  pc::set_host(nullptr);
  EXPECT_STREQ(v::oj, "ABCD");
  EXPECT_STREQ(v::hig, "ABC");
  EXPECT_TRUE(host.keys.empty());
}

TEST(BadKeys, NameLineOfTenThousandCharactersKeepsThirtyNine) {
  // The letters run A to Z over and over, so a shifted or shortened copy would differ: the 39th
  // character is M and the first one dropped is N.
  const std::string typed = [] {
    std::string t;
    for (int k = 0; k < 10000; ++k) t += static_cast<char>('A' + k % 26);
    return t;
  }();
  velnox_test::Headless pc("line " + typed + "\nkey space\n");
  velnox_test::open_graphics();
  // Filled with 0x55 beforehand, so the zero found at index 39 must have been written by the
  // prompt and cannot be left over.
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

}  // namespace
