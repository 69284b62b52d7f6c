// The input script reader: items, malformed lines, files (empty, binary,
// huge, endless) and numbers at their limits.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/script.h"
#include "app/script_stream.h"
#include "game/flow.h"
#include "game/state.h"
#include "platform/pc/pc.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"

namespace {

namespace v = velnox;
namespace fs = std::filesystem;
using velnox_test::Scratch;
using velnox_test::write_text;

// Feeds scripts to the reader as text and as files, then checks the separate streams of keys,
// holds and times it fills, or the message it gives on refusal. Keys are compared as plain
// numbers, where a key with code 0 becomes 1000 plus its scan code, so up is 1072. The file tests
// use relative names and depend on a Scratch object staying alive around them. Very large inputs
// are read in a forked child, which sends its memory growth back through a pipe and tells by its
// exit status whether the reading went as expected.
std::vector<int> codes(const pc::Script& s) {
  std::vector<int> v;
  for (const pc::KeyPress& k : s.keys) v.push_back(k.ascii == 0 ? 1000 + k.scan : k.ascii);
  return v;
}

TEST(Script, ByteOrderMarkAndIntroItemBeforeTheFirstInput) {
  const struct {
    const char* text;
    // Three outcomes: no intro item at all (nullopt), skip (true) and play (false).
    std::optional<bool> skip_intro;
  } rows[] = {
      {"\xEF\xBB\xBFkey a\n", std::nullopt},
      {"\xEF\xBB\xBF# a record\nintro skip  # comment\nkey a\n", true},
      {"intro play\nkey a\n", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    pc::Script s;
    std::string error;
    ASSERT_TRUE(pc::parse_script(row.text, s, error)) << error;
    // Neither the byte order mark nor the comment after the intro item turns into a key.
    EXPECT_EQ(codes(s), std::vector<int>{'a'});
    EXPECT_EQ(s.skip_intro, row.skip_intro);
  }
}

TEST(Script, ReadsEveryItemIntoItsStream) {
  pc::Script s;
  std::string error;
  // The odd forms are deliberate: blanks and a tab before an item, a CRLF line end, a key name in
  // capitals, and a last line without a line end.
  ASSERT_TRUE(
      pc::parse_script("# a comment\n"
                       "\n"
                       "   key a   # comment after an item\n"
                       "key #\n"
                       "hold rshift+alt 30\n"
                       "line AB # typed too\n"
                       "time 1234567\n"
                       "key up\r\n"
                       "line\n"
                       "hold none 2\n"
                       "\t key ENTER\n"
                       "line  two\n"
                       "time 0",
                       s, error))
      << error;
  // A line item types everything after its one separating blank and then Enter (13). So "# typed
  // too" is typed and not dropped as a comment, a bare "line" gives 13 alone, and "line  two"
  // keeps its second blank. For "key" the # is the argument itself.
  std::vector<int> want = {'a', '#', 'A', 'B', ' ',  '#', ' ', 't', 'y', 'p', 'e', 'd', ' ',
                           't', 'o', 'o', 13,  1072, 13,  13,  ' ', 't', 'w', 'o', 13};
  EXPECT_EQ(codes(s), want);
  ASSERT_EQ(s.holds.size(), 2u);
  // Right shift is 1 and alt is 8, which makes 9.
  EXPECT_EQ(s.holds[0].flags, 0x09);
  EXPECT_EQ(s.holds[0].reads, 30);
  EXPECT_EQ(s.holds[1].flags, 0);
  EXPECT_EQ(s.holds[1].reads, 2);
  // Each stream keeps the order of the file, whatever items of other kinds stand between.
  EXPECT_EQ(s.times, (std::vector<int64_t>{1234567, 0}));
}

// A script without items is valid and is not reported as an error.
TEST(Script, EmptyTextGivesNothing) {
  pc::Script s;
  std::string error;
  EXPECT_TRUE(pc::parse_script("", s, error));
  EXPECT_TRUE(pc::parse_script("\n\n# only comments\n   \n", s, error));
  EXPECT_TRUE(s.keys.empty() && s.holds.empty() && s.times.empty());
}

TEST(Script, FlagNames) {
  // Starts with all bits set, so a parse that left the value alone or only added bits would be
  // noticed.
  uint8_t f = 0xFF;
  EXPECT_TRUE(pc::parse_flags("none", f));
  EXPECT_EQ(f, 0);
  EXPECT_TRUE(pc::parse_flags("rshift", f));
  EXPECT_EQ(f, 1);
  EXPECT_TRUE(pc::parse_flags("lshift", f));
  EXPECT_EQ(f, 2);
  EXPECT_TRUE(pc::parse_flags("ctrl+alt", f));
  // Ctrl is 4 and alt is 8.
  EXPECT_EQ(f, 12);
  EXPECT_TRUE(pc::parse_flags("alt+rshift+lshift+ctrl", f));
  // The order of the names does not matter: 8 + 1 + 2 + 4.
  EXPECT_EQ(f, 15);
  // Refused are empty parts around a plus, "shift" without its side, capitals, and "none" joined
  // to another name.
  for (const char* bad : {"", "+", "alt+", "+alt", "shift", "none+alt", "ALT", "alt++ctrl"}) {
    EXPECT_FALSE(pc::parse_flags(bad, f)) << bad;
  }
}

// The record and carry items set the start a replay needs: the record, its
// holder (the rest of the line, blanks and all) and the objects' places.
TEST(Script, RecordAndCarryItemsBeforeTheInput) {
  pc::Script s;
  std::string error;
  ASSERT_TRUE(
      pc::parse_script("intro skip\n# kept\nrecord 12300 A C\ncarry xp 152 yp 16.5 xb -3\n"
                       "key space\n",
                       s, error))
      << error;
  // Stops the test here if there is no record, since the next lines dereference the optional.
  ASSERT_TRUE(s.record);
  EXPECT_EQ(s.record->score, 12300.0f);
  // The blank inside the name is kept.
  EXPECT_EQ(s.record->name, "A C");
  ASSERT_EQ(s.carried.size(), 3u);
  EXPECT_EQ(s.carried[1].name, "yp");
  // Exact comparison is fine here, as 16.5 has an exact float value.
  EXPECT_EQ(s.carried[1].value, 16.5f);
  EXPECT_EQ(s.carried[2].value, -3.0f);
  EXPECT_EQ(s.keys.size(), 1u);
  pc::Script empty_name;
  // A record may have an empty name; the blank after the score does not become part of it.
  ASSERT_TRUE(pc::parse_script("record 0 \n", empty_name, error)) << error;
  EXPECT_EQ(empty_name.record->name, "");
}

struct BadScript {
  const char* name;  // the row's test name
  const char* text;
  const char* error_start;  // the line number and the start of the message
};

// Gives the table below a suite of its own, with one test for each row.
class ScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptErrors, NameTheLineAndKeepNothing) {
  pc::Script s;
  // A key that was there before the parse. It shows that a refused script leaves the caller's
  // Script as it was, even where good lines come before the bad one, as in "key a\nkey\n".
  s.keys.push_back(pc::KeyPress{'x', 0x2D});
  std::string error;
  EXPECT_FALSE(pc::parse_script(GetParam().text, s, error));
  // rfind with position 0 looks only at the start of the message, so this is a "starts with" test
  // and the rest of the wording is free.
  EXPECT_EQ(error.rfind(GetParam().error_start, 0), 0u) << error;
  // Still just the key put in above.
  EXPECT_EQ(s.keys.size(), 1u);
  EXPECT_TRUE(s.holds.empty());
  EXPECT_TRUE(s.times.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        BadScript{"record_after_a_key", "key a\nrecord 5000 QEV\n",
                  "line 2: record comes before every key"},
        BadScript{"record_twice", "record 1 A\nrecord 2 B\n",
                  "line 2: record is given more than once"},
        BadScript{"record_without_score", "record\n", "line 1: record needs a score"},
        BadScript{"record_negative", "record -5 QEV\n", "line 1: record needs a score"},
        BadScript{"record_huge", "record 99999999999 QEV\n", "line 1: record needs a score"},
        BadScript{"record_long_name", "record 5000 QEVX\n",
                  "line 1: record's name has more than 3"},
        BadScript{"record_name_with_tab", "record 5000 A\tB\n",
                  "line 1: record's name holds a character"},
        BadScript{"carry_unknown_name", "carry xa 3\n", "line 1: carry names no such variable"},
        BadScript{"carry_twice", "carry xp 3 xp 4\n", "line 1: carry names \"xp\" more than once"},
        BadScript{"carry_fraction_of_a_whole", "carry xv 3.5\n",
                  "line 1: carry needs a whole number"},
        BadScript{"carry_without_value", "carry yb\n", "line 1: carry needs a number"},
        BadScript{"carry_empty", "carry\n", "line 1: carry needs a name and a value"},
        BadScript{"carry_after_a_hold", "hold none 1\ncarry xp 1\n", "line 2: carry comes before"},
        BadScript{"unknown_item", "jump 3\n", "line 1: unknown item \"jump\""},
        BadScript{"item_in_capitals", "key a\n\nKEY b\n", "line 3: unknown item \"KEY\""},
        BadScript{"key_without_argument", "key a\nkey\n", "line 2: \"key\" needs an argument"},
        BadScript{"unknown_key_name", "key f11\n", "line 1: unknown key \"f11\""},
        BadScript{"two_letters_as_key", "key ab\n", "line 1: unknown key \"ab\""},
        BadScript{"key_with_two_arguments", "key a b\n", "line 1: unexpected \"b\" after \"key\""},
        BadScript{"hold_with_one_argument", "hold alt\n", "line 1: \"hold\" needs two arguments"},
        BadScript{"unknown_flags", "hold shift 3\n", "line 1: unknown flags \"shift\""},
        BadScript{"hold_count_zero", "hold alt 0\n", "line 1: hold needs a count"},
        BadScript{"intro_after_an_item", "key a\nintro skip\n",
                  "line 2: intro comes before every other item"},
        BadScript{"intro_twice", "intro skip\nintro play\n",
                  "line 2: intro comes before every other item"},
        BadScript{"intro_with_another_word", "intro maybe\n", "line 1: intro needs skip or play"},
        BadScript{"byte_order_mark_past_the_start", "key a\n\xEF\xBB\xBFkey b\n",
                  "line 2: unknown item"},
        BadScript{"hold_count_negative", "hold alt -2\n", "line 1: hold needs a count"},
        BadScript{"hold_count_with_letter", "hold alt 3x\n", "line 1: hold needs a count"},
        BadScript{"hold_count_too_large", "hold alt 99999999999999999999\n",
                  "line 1: hold needs a count"},
        BadScript{"hold_with_three_arguments", "hold alt 3 4\n",
                  "line 1: unexpected \"4\" after \"hold\""},
        BadScript{"time_without_argument", "time\n", "line 1: \"time\" needs an argument"},
        BadScript{"time_not_a_number", "time soon\n", "line 1: time needs whole seconds"},
        BadScript{"time_negative", "time -5\n", "line 1: time needs whole seconds"},
        BadScript{"line_with_tab", "line a\tb\n", "line 1: line text holds a character"},
        BadScript{"line_outside_ascii", "line caf\xc3\xa9\n",
                  "line 1: line text holds a character"},
        BadScript{"word_too_many_after_crlf", "# ok\nkey a\r\nkey b c\r\n",
                  "line 3: unexpected \"c\""}),
    [](const ::testing::TestParamInfo<BadScript>& p) { return std::string(p.param.name); });

TEST(ScriptFile, LoadsAFileAndReportsMissingOnes) {
  // Makes its work directory the current one, which is why the bare file name below is enough; it
  // must outlive every use of that name.
  Scratch scratch;
  const std::string path = "s.txt";
  write_text(path, "key 1\nline ok\n");
  pc::Script s;
  std::string error;
  ASSERT_TRUE(pc::load_script(path, s, error)) << error;
  EXPECT_EQ(codes(s), (std::vector<int>{'1', 'o', 'k', 13}));
  write_text(path, "key 1\nwait 3\n");
  EXPECT_FALSE(pc::load_script(path, s, error));
  // The whole message is compared here, including the file name that load_script puts before the
  // parser's own text.
  EXPECT_EQ(error, path + ": line 2: unknown item \"wait\" (expected key, line, hold or time)");
  fs::remove(path);

  EXPECT_FALSE(pc::load_script(path, s, error));
  EXPECT_EQ(error, path + ": cannot read the script");
  // A directory exists but cannot be read as a script, and gets the same message as a missing
  // file.
  EXPECT_FALSE(pc::load_script(scratch.work().string(), s, error));
  EXPECT_NE(error.find("cannot read the script"), std::string::npos);
}

struct ScriptFile {
  const char* what;
  // A std::string, because some texts contain NUL bytes and a plain C string would end at the
  // first one.
  std::string text;
  const char* error_start;  // nullptr: the script is taken
};

TEST(BadScript, EmptyBinaryAndOddFilesAreTakenOrNamedInAShortMessage) {
  std::string binary;
  // The bytes are the same at each run and take every value. The first two are 11 and (197 + 11) %
  // 256 = 208, the \x0B and \xD0 in the expected message.
  for (int k = 0; k < 4096; ++k) binary.push_back(static_cast<char>((k * 197 + 11) % 256));
  // The limit of 1 MiB holds for a line without its line end: "line " and 2^20 - 5 letters make
  // exactly 2^20 bytes and are taken, one letter more is refused. Texts with a NUL are given their
  // length, or they would be cut short at it.
  const ScriptFile rows[] = {
      {"empty", "", nullptr},
      {"blank lines and comments only", "\n\n   \n# nothing\r\n\t\n", nullptr},
      {"no line end at the end", "key a", nullptr},
      {"binary", binary, "line 1: unknown item \"\\x0B\\xD0"},
      {"NUL inside a key name", std::string("key a\0b\n", 8), "line 1: unknown key \"a\\x00b\""},
      {"NUL in a line's text", std::string("line ab\0c\n", 10),
       "line 1: line text holds a character"},
      {"escape sequence in an item", "\x1b[2Jkey a\n", "line 1: unknown item \"\\x1B[2Jkey\""},
      {"a word of nearly a megabyte", "key " + std::string((1 << 20) - 4, 'x') + "\n",
       "line 1: unknown key \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
      {"a line at the limit", "line " + std::string((1 << 20) - 5, 'x') + "\n", nullptr},
      {"a line one byte past it", "key a\n\nline " + std::string((1 << 20) - 4, 'x') + "\n",
       "line 3: longer than 1 MiB"},
      {"no line end before the limit", "key a\n" + std::string((1 << 20) + 1, '\0'),
       "line 2: longer than 1 MiB"},
      {"hold count at the largest", "hold alt 9223372036854775807\n", nullptr},
      {"hold count one past it", "hold alt 9223372036854775808\n", "line 1: hold needs a count"},
      {"time at the largest", "time 9223372036854775807\n", nullptr},
      {"time one past it", "time 9223372036854775808\n", "line 1: time needs whole seconds"},
  };
  for (const ScriptFile& row : rows) {
    SCOPED_TRACE(row.what);
    // A new directory for each row, so no file is left over from the row before.
    Scratch scratch;
    write_text(scratch.work() / "s.txt", row.text);
    pc::Script script;
    std::string error;
    const bool taken = pc::load_script("s.txt", script, error);
    if (row.error_start == nullptr) {
      // Nothing more to check for a script that is taken, as there is no message.
      EXPECT_TRUE(taken) << error;
      continue;
    }
    ASSERT_FALSE(taken);
    EXPECT_EQ(error.rfind(std::string("s.txt: ") + row.error_start, 0), 0u) << error;
    // The message stays short even when the word it quotes is nearly a megabyte long.
    EXPECT_LT(error.size(), 128u) << error;
    // Bytes outside printable ASCII have to arrive escaped, so an escape sequence in a script
    // cannot act on the terminal that shows the message.
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char c) { return c >= 32 && c <= 126; }))
        << "the message is plain text";
  }
}

TEST(BadScript, LargestHoldCountAndTimeDoNotOverflow) {
  velnox_test::Headless pc("hold alt 9223372036854775807\ntime 9223372036854775807\n");
  // A thousand reads barely touch the count, so each of them must still see alt held.
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(pc::keyflags(), pc::kAlt);
  velnox_test::open_graphics();
  // The wave's seed takes the low 16 bits of the clock.
  EXPECT_EQ(pc.run(v::wave_start), -1);
  // The largest time has all of its low 16 bits set; the place drawn from that seed must still lie
  // in its range.
  EXPECT_GE(v::xn, 10);
  EXPECT_LE(v::xn, 223);
}

// Peak memory of a child process that runs f, in bytes above what it had.
long long peak_growth_of(const std::function<void()>& f) {
  // The child has its own copy of the memory, so its result can reach the parent only through the
  // pipe.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  // Peak memory is a high-water mark that never goes down: measured in the test process itself,
  // growth below an earlier peak would not show. A child also lets f end with an exit code of its
  // own.
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    f();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is counted in units of 1024 bytes on Linux.
    const long long grown = (after.ru_maxrss - before.ru_maxrss) * 1024LL;
    // _exit and not exit, so the child does not run the test program's exit handlers or write out
    // buffered output it inherited. Status 3 is kept apart from the 1 and 2 that the callers'
    // functions use.
    if (write(pipe_fds[1], &grown, sizeof grown) != sizeof grown) _exit(3);
    _exit(0);
  }
  // Must come before the read: while the parent holds a write end, a child that ends without
  // writing would leave the read waiting forever.
  close(pipe_fds[1]);
  long long grown = -1;
  // A child that called _exit inside f has written nothing; the read then gives 0 bytes and the
  // result is -1.
  if (read(pipe_fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(pipe_fds[0]);
  int status = 0;
  // Collects the child, so that it does not stay behind as a zombie and its exit status is known.
  waitpid(child, &status, 0);
  // The number counts only if the child ended normally with status 0; everything else is reported
  // as -1.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : -1;
}

TEST(BadScript, FiftyMegabytesParseInProportionateMemory) {
  // Of many items: parsed whole, with the counts right, in memory a small
  // multiple of the file.
  constexpr std::size_t kSize = 50u << 20;
  // Eight keys, a hold and a time in each block.
  const std::string block = "key a\nhold rshift+alt 12\n# a comment\nline VELNOX\ntime 1234\n\n";
  // Rounded up, so the file is never smaller than kSize: a block is 60 bytes, which gives 873814
  // blocks and 52428840 bytes.
  const std::size_t blocks = (kSize + block.size() - 1) / block.size();
  Scratch scratch;
  {
    // The inner scope closes the stream, so the file is complete on disk before the child opens
    // it.
    std::ofstream out(scratch.work() / "many.txt", std::ios::binary);
    for (std::size_t n = 0; n < blocks; ++n) out << block;
  }
  // The child reports through exit codes because a failed expectation there would be recorded in
  // its own memory and lost to the parent. The file name works since the child inherits the
  // current directory.
  const long long many = peak_growth_of([blocks] {
    pc::Script s;
    std::string error;
    if (!pc::load_script("many.txt", s, error)) _exit(1);
    // The eight keys of a block are the a, the six letters of VELNOX and the Enter that ends the
    // line.
    if (s.keys.size() != blocks * 8 || s.holds.size() != blocks || s.times.size() != blocks)
      _exit(2);
  });
  ASSERT_GE(many, 0) << "the file of many items was not parsed as it should be";
  // The keys take 2 bytes each; what the parse keeps besides is a few copies.
  std::printf("script of %zu MB: peak growth %lld MB (many items)\n", kSize >> 20, many >> 20);
  // Twelve times the file, which is 600 MB.
  EXPECT_LT(many, static_cast<long long>(kSize) * 12);
}

TEST(BadScript, EndlessAndOverlongInputsEndAtTheFirstLineInBoundedMemory) {
  // Read a line at a time, what has no line end stops at the limit of a
  // line: the memory taken is that of one line, not of the file.
  Scratch scratch;
  {
    std::ofstream out(scratch.work() / "one.txt", std::ios::binary);
    // One line of 50 MB with its line end only at the very end, far past the limit.
    out << "line " << std::string(50u << 20, 'Z') << "\n";
  }
  // Random bytes may happen to form blank or comment lines before the first bad one, so no line
  // number is expected for /dev/urandom.
  const struct {
    const char* path;
    const char* error_start;
  } rows[] = {
      {"one.txt", "one.txt: line 1: longer than 1 MiB"},
      {"/dev/zero", "/dev/zero: line 1: longer than 1 MiB"},
      {"/dev/urandom", "/dev/urandom: line "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    // Passes over a device that the system does not have.
    if (!fs::exists(row.path)) continue;
    const std::string path = row.path, start = row.error_start;
    const long long grown = peak_growth_of([path, start] {
      pc::Script s;
      std::string error;
      // Being taken is the failure here and ends the child with 1; a wrong message ends it with 2.
      // Both come back as -1.
      if (pc::load_script(path, s, error)) _exit(1);
      if (error.rfind(start, 0) != 0) _exit(2);
    });
    ASSERT_GE(grown, 0) << "not refused with the expected message";
    std::printf("%s: refused, peak growth %lld KB\n", row.path, grown >> 10);
    // 8 MiB leaves room for a few copies of a 1 MiB line, but not for the 50 MB file read whole.
    EXPECT_LT(grown, 8LL << 20);
  }
}

}  // namespace
