// The input script reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/script.h"

namespace {

std::vector<int> codes(const pc::Script& s) {
  std::vector<int> v;
  for (const pc::KeyPress& k : s.keys) v.push_back(k.ascii == 0 ? 1000 + k.scan : k.ascii);
  return v;
}

TEST(Script, ReadsEveryItemIntoItsStream) {
  pc::Script s;
  std::string error;
  ASSERT_TRUE(pc::parse_script(
      "# a comment\n"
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
  std::vector<int> want = {'a', '#', 'A', 'B', ' ', '#', ' ', 't', 'y', 'p', 'e', 'd', ' ',
                           't', 'o', 'o', 13, 1072, 13, 13, ' ', 't', 'w', 'o', 13};
  EXPECT_EQ(codes(s), want);
  ASSERT_EQ(s.holds.size(), 2u);
  EXPECT_EQ(s.holds[0].flags, 0x09);
  EXPECT_EQ(s.holds[0].reads, 30);
  EXPECT_EQ(s.holds[1].flags, 0);
  EXPECT_EQ(s.holds[1].reads, 2);
  EXPECT_EQ(s.times, (std::vector<int64_t>{1234567, 0}));
}

TEST(Script, EmptyTextGivesNothing) {
  pc::Script s;
  std::string error;
  EXPECT_TRUE(pc::parse_script("", s, error));
  EXPECT_TRUE(pc::parse_script("\n\n# only comments\n   \n", s, error));
  EXPECT_TRUE(s.keys.empty() && s.holds.empty() && s.times.empty());
}

TEST(Script, FlagNames) {
  uint8_t f = 0xFF;
  EXPECT_TRUE(pc::parse_flags("none", f));
  EXPECT_EQ(f, 0);
  EXPECT_TRUE(pc::parse_flags("rshift", f));
  EXPECT_EQ(f, 1);
  EXPECT_TRUE(pc::parse_flags("lshift", f));
  EXPECT_EQ(f, 2);
  EXPECT_TRUE(pc::parse_flags("ctrl+alt", f));
  EXPECT_EQ(f, 12);
  EXPECT_TRUE(pc::parse_flags("alt+rshift+lshift+ctrl", f));
  EXPECT_EQ(f, 15);
  for (const char* bad : {"", "+", "alt+", "+alt", "shift", "none+alt", "ALT", "alt++ctrl"}) {
    EXPECT_FALSE(pc::parse_flags(bad, f)) << bad;
  }
}

struct BadScript {
  const char* name;  // the row's test name
  const char* text;
  const char* error_start;  // the line number and the start of the message
};

class ScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptErrors, NameTheLineAndKeepNothing) {
  pc::Script s;
  s.keys.push_back(pc::KeyPress{'x', 0x2D});
  std::string error;
  EXPECT_FALSE(pc::parse_script(GetParam().text, s, error));
  EXPECT_EQ(error.rfind(GetParam().error_start, 0), 0u) << error;
  EXPECT_EQ(s.keys.size(), 1u);
  EXPECT_TRUE(s.holds.empty());
  EXPECT_TRUE(s.times.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(BadScript{"unknown_item", "jump 3\n", "line 1: unknown item \"jump\""},
                      BadScript{"item_in_capitals", "key a\n\nKEY b\n", "line 3: unknown item \"KEY\""},
                      BadScript{"key_without_argument", "key a\nkey\n", "line 2: \"key\" needs an argument"},
                      BadScript{"unknown_key_name", "key f11\n", "line 1: unknown key \"f11\""},
                      BadScript{"two_letters_as_key", "key ab\n", "line 1: unknown key \"ab\""},
                      BadScript{"key_with_two_arguments", "key a b\n", "line 1: unexpected \"b\" after \"key\""},
                      BadScript{"hold_with_one_argument", "hold alt\n", "line 1: \"hold\" needs two arguments"},
                      BadScript{"unknown_flags", "hold shift 3\n", "line 1: unknown flags \"shift\""},
                      BadScript{"hold_count_zero", "hold alt 0\n", "line 1: hold needs a count"},
                      BadScript{"hold_count_negative", "hold alt -2\n", "line 1: hold needs a count"},
                      BadScript{"hold_count_with_letter", "hold alt 3x\n", "line 1: hold needs a count"},
                      BadScript{"hold_count_too_large", "hold alt 99999999999999999999\n", "line 1: hold needs a count"},
                      BadScript{"hold_with_three_arguments", "hold alt 3 4\n", "line 1: unexpected \"4\" after \"hold\""},
                      BadScript{"time_without_argument", "time\n", "line 1: \"time\" needs an argument"},
                      BadScript{"time_not_a_number", "time soon\n", "line 1: time needs whole seconds"},
                      BadScript{"time_negative", "time -5\n", "line 1: time needs whole seconds"},
                      BadScript{"line_with_tab", "line a\tb\n", "line 1: line text holds a character"},
                      BadScript{"line_outside_ascii", "line caf\xc3\xa9\n", "line 1: line text holds a character"},
                      BadScript{"word_too_many_after_crlf", "# ok\nkey a\r\nkey b c\r\n", "line 3: unexpected \"c\""}),
    [](const ::testing::TestParamInfo<BadScript>& p) { return std::string(p.param.name); });

TEST(ScriptFile, LoadsAFileAndReportsMissingOnes) {
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / ("velnox_script_test_" + std::to_string(::getpid()) + ".txt")).string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "key 1\nline ok\n";
  }
  pc::Script s;
  std::string error;
  ASSERT_TRUE(pc::load_script(path, s, error)) << error;
  EXPECT_EQ(codes(s), (std::vector<int>{'1', 'o', 'k', 13}));
  {
    std::ofstream out(path, std::ios::binary);
    out << "key 1\nwait 3\n";
  }
  EXPECT_FALSE(pc::load_script(path, s, error));
  EXPECT_EQ(error, path + ": line 2: unknown item \"wait\" (expected key, line, hold or time)");
  std::filesystem::remove(path);

  EXPECT_FALSE(pc::load_script(path, s, error));
  EXPECT_EQ(error, path + ": cannot read the script");
  EXPECT_FALSE(pc::load_script(::testing::TempDir(), s, error));
  EXPECT_NE(error.find("cannot read the script"), std::string::npos);
}

}  // namespace
