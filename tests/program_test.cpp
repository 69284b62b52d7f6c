// The built program, run headless as a player or a script would run it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program.h"
#include <string_view>
#include "app/script.h"
#include "tests/support/ending_host.h"

namespace {

namespace fs = std::filesystem;

using Outcome = velnox_test::ProgramOutcome;
using velnox_test::read_text;

class Program : public ::testing::Test {
 protected:
  // Runs the program in the test's own folder with these arguments (already
  // quoted where needed).
  Outcome run(const std::string& args) { return velnox_test::run_built_program(dir_, args); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  velnox_test::Scratch scratch_;
  fs::path dir_ = scratch_.work();
};

// A shot as RGB pixels; width 0 when it cannot be read.
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned rgb_at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2];
  }
};

Shot read_shot(const fs::path& path);

// --skip-intro: the loading's key, then the characters and their values at
// once, drawn exactly as after the show, and the menus and instructions too.
TEST_F(Program, SkipIntroGoesFromTheLoadingStraightToTheValuesScreen) {
  const std::string after = "key 2\nkey space\nkey 1\nkey space\nkey space\n";
  write("show.txt", "key space\nkey space\nkey space\nkey space\nkey space\n" + after);
  write("skip.txt", "key space\nkey space\n" + after);
  const Outcome show = run("--headless --script show.txt --shots show");
  const Outcome skip = run("--headless --skip-intro --script skip.txt --shots skip");
  ASSERT_EQ(show.status, 0) << show.err;
  ASSERT_EQ(skip.status, 0) << skip.err;
  // Shots at each key read: loading, the show's curtain, credits and title,
  // then the values screen; without the show the values screen comes second.
  const int kShowKeys = 3;
  for (int k = 2; k <= 7; ++k) {
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%03d.png", k + kShowKeys);
    std::snprintf(b, sizeof b, "%03d.png", k);
    SCOPED_TRACE(b);
    const std::string with_show = read_text(dir_ / "show" / a);
    ASSERT_FALSE(with_show.empty());
    EXPECT_EQ(read_text(dir_ / "skip" / b), with_show);
  }
  // The loading screen before it is the same.
  EXPECT_EQ(read_text(dir_ / "skip" / "001.png"), read_text(dir_ / "show" / "001.png"));
}

// A record's first line is an item that makes the replay skip the intro (or
// play it) as the run did: with or without the option, the same run.
TEST_F(Program, RecordOfARunWithoutTheIntroSaysSoAndReplaysTheSame) {
  write("play.txt",
        "key space\nkey space\nkey 3\nkey space\nkey 2\nkey space\nkey space\n"
        "hold rshift 40\nhold alt 30\nhold lshift 60\n");
  const Outcome first =
      run("--headless --skip-intro --script play.txt --record r.txt --trace a.tsv");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string record = read_text(dir_ / "r.txt");
  EXPECT_EQ(record.substr(0, record.find('\n')),
            "intro skip  # VELNOX record: velnox --headless --script FILE plays it again");
  const std::string trace = read_text(dir_ / "a.tsv");
  EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 100);
  for (const char* again : {"--headless --skip-intro --script r.txt --trace b.tsv",
                            "--headless --script r.txt --trace b.tsv"}) {
    SCOPED_TRACE(again);
    const Outcome replay = run(again);
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(read_text(dir_ / "b.tsv"), trace);
  }
}

TEST_F(Program, RecordOfARunWithTheIntroIsNotPlayedWithoutIt) {
  write("play.txt", "key space\n");
  ASSERT_EQ(run("--headless --script play.txt --record r.txt").status, 0);
  const Outcome replay = run("--headless --skip-intro --script r.txt");
  EXPECT_EQ(replay.status, 2);
  EXPECT_EQ(replay.err,
            "velnox: r.txt: the script plays the intro; it cannot be played with --skip-intro\n");
  EXPECT_EQ(replay.out, "");
}

// A byte order mark, as some editors begin a file, is skipped.
TEST_F(Program, ScriptWithAByteOrderMarkPlaysAsWithout) {
  const std::string script =
      "key space\nkey space\nkey 3\nkey space\nkey 2\nkey space\nkey space\nhold rshift 40\n";
  write("plain.txt", script);
  write("marked.txt", "\xEF\xBB\xBF" + script);
  ASSERT_EQ(run("--headless --skip-intro --script plain.txt --trace a.tsv").status, 0);
  const Outcome marked = run("--headless --skip-intro --script marked.txt --trace b.tsv");
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(read_text(dir_ / "b.tsv"), read_text(dir_ / "a.tsv"));
}

Shot read_shot(const fs::path& path) {
  Shot shot;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return shot;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return shot;
  shot.width = static_cast<int>(image.width);
  shot.height = static_cast<int>(image.height);
  shot.rgb = std::move(rgb);
  return shot;
}

constexpr const char* kLoading =
    "\n Aguarge o carregamento dos desenhos..."
    "\n Carregamento concluido"
    "\n Aperte qualquer tecla para iniciar";

TEST_F(Program, HeadlessWithAnEmptyScriptPrintsTheLoadingLinesAndEnds) {
  write("empty.txt", "");
  for (const char* args : {"--headless --script empty.txt", "--headless"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    EXPECT_EQ(r.out.rfind(kLoading, 0), 0u) << args << "\n" << r.out;
    EXPECT_NE(r.err.find("no more keys"), std::string::npos) << r.err;
  }
}

TEST_F(Program, CtrlCAtTheFirstKeyWaitEndsWithStatusZeroAndTheShots) {
  write("s.txt", "key ctrl-c\n");
  const Outcome r = run("--headless --script s.txt --shots shots --sound-log sound.log");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // One shot at the key read, one at the end; both of the text screen.
  EXPECT_TRUE(fs::exists(dir_ / "shots" / "001.png"));
  EXPECT_TRUE(fs::exists(dir_ / "shots" / "002.png"));
  EXPECT_FALSE(fs::exists(dir_ / "shots" / "003.png"));
  EXPECT_EQ(read_text(dir_ / "sound.log"), "");
}

// One key for every wait, from the loading to the end of a game: the first
// shot is the text screen with the loading lines, the last the playfield with
// the verdict.
TEST_F(Program, KeysForEveryWaitRunFromTheLoadingToTheEndOfAGame) {
  std::string script;
  for (const char* k :
       {"space", "space", "space", "space", "space", "1", "space", "1", "space", "space", "space"})
    script += std::string("key ") + k + "\n";
  write("s.txt", script);
  const Outcome r = run("--headless --script s.txt --shots shots");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(kLoading, 0), 0u) << r.out;

  // The text screen: 640 x 200, grey ink on the rows of the three lines
  // (rows 1 to 3 of 8 pixels each, after the first line's new line).
  const Shot text = read_shot(dir_ / "shots" / "001.png");
  ASSERT_EQ(text.width, 640);
  ASSERT_EQ(text.height, 200);
  for (int row = 1; row <= 3; ++row) {
    int ink = 0;
    for (int y = row * 8; y < row * 8 + 8; ++y)
      for (int x = 0; x < 640; ++x) ink += text.rgb_at(x, y) == 0xAAAAAA;
    EXPECT_GT(ink, 100) << "text row " << row;
  }

  // The 11th key read is the game's final key wait: the playfield, its
  // frame, and "GAME OVER" in colour 2 across the playfield's middle.
  const Shot end = read_shot(dir_ / "shots" / "011.png");
  ASSERT_EQ(end.width, 320);
  ASSERT_EQ(end.height, 200);
  EXPECT_EQ(end.rgb_at(9, 9), 0xFF5555u);
  EXPECT_EQ(end.rgb_at(10, 10), 0x000000u);
  EXPECT_EQ(end.rgb_at(240, 11), 0x000000u);
  EXPECT_EQ(end.rgb_at(241, 11), 0xFF5555u);
  int verdict = 0;
  for (int y = 60; y < 95; ++y)
    for (int x = 20; x < 230; ++x) verdict += end.rgb_at(x, y) == 0xFF5555u;
  EXPECT_GT(verdict, 200);
}

TEST_F(Program, SoundLogAndWavOfTheIntro) {
  write("s.txt", "key space\n");
  const Outcome r = run("--headless --script s.txt --sound-log sound.log --wav sound.wav");
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream log(read_text(dir_ / "sound.log"));
  std::string line;
  int lines = 0;
  long long last_ms = -1;
  bool on = false;
  while (std::getline(log, line)) {
    ++lines;
    std::istringstream words(line);
    long long ms = -1;
    std::string hz, extra;
    words >> ms >> hz;
    ASSERT_FALSE(words >> extra) << line;
    ASSERT_GE(ms, last_ms) << line;
    last_ms = ms;
    // Changes only: a tone and its end alternate here, as every beep is
    // sound, delay, nosound.
    ASSERT_EQ(hz == "off", on) << line;
    if (hz != "off") {
      ASSERT_GT(std::stoi(hz), 0) << line;
    }
    on = hz != "off";
  }
  EXPECT_GT(lines, 0);
  const std::string wav = read_text(dir_ / "sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
}

TEST_F(Program, BadCommandLinesAndScriptsEndWithStatusTwoAndRunNothing) {
  write("bad.txt", "key a\nkey nosuchkey\n");
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--scale 0", "--scale"},
      {"--script bad.txt", "--script needs --headless"},
      {"--headless --script bad.txt", "bad.txt: line 2: unknown key \"nosuchkey\""},
      {"--headless --script missing.txt", "missing.txt: cannot read the script"},
      // An option that takes a value is given once: a second would replace it.
      {"--headless --record a --record b", "--record is given more than once"},
      {"--scale 2 --scale=3", "--scale is given more than once"},
      {"--headless --clock 5 --clock=6", "--clock is given more than once"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

TEST_F(Program, VersionAndHelp) {
  Outcome r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "velnox " VELNOX_VERSION "\n");
  r = run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: velnox"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// The built program with bad files on its command line: record and trace
// files that cannot be written, a record cut off at any byte and played
// again, a binary script, and a clock at its largest.
namespace bad_files {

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
  ProgramOutcome run(const std::string& args) {
    return velnox_test::run_built_program(scratch_.work(), args);
  }
  Scratch scratch_;
};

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
  for (const std::size_t n : {record.size() / 3, record.size() / 2, record.size() - 1,
                              refused_at.front(), refused_at.back()}) {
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

}  // namespace bad_files

}  // namespace
