// The built program with bad files on its command line: record and trace
// files that cannot be written, a record cut off at any byte and played
// again, a binary script, and a clock at its largest.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"
#include "tests/support/ending_host.h"
#include "tests/support/files.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
using velnox_test::kLoadingLines;
using velnox_test::ProgramOutcome;
using velnox_test::read_text;
using velnox_test::Scratch;
using velnox_test::to_the_playfield;
using velnox_test::write_text;

class BadProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(VELNOX_TEST_BMP, scratch_.work() / "VELNOX.BMP");
    write_text(scratch_.work() / "game.txt", to_the_playfield('2') +
                                                 "hold alt 40\nhold rshift 30\nhold lshift+alt 9\n"
                                                 "key space\n");
  }
  ProgramOutcome run(const std::string& args) { return velnox_test::run_built_program(scratch_.work(), args); }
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

TEST_F(BadProgramFiles, RecordOnAFullDeviceEndsBeforeTheGameWithStatusTwo) {
  // Its first line cannot be written: the game is not played for nothing.
  const ProgramOutcome r = run("--headless --script game.txt --record /dev/full");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "velnox: /dev/full: cannot write the record (No space left on device)\n");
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
