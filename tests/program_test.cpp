// The built program, run headless as a player or a script would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("velnox_program_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the test's own folder with these arguments (already
  // quoted where needed).
  Outcome run(const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && '" VELNOX_PROGRAM "' " + args +
                                " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(command.c_str());
    Outcome r{};
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir_ / "out.txt");
    r.err = slurp(dir_ / "err.txt");
    return r;
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  fs::path dir_;
};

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
  EXPECT_EQ(slurp(dir_ / "sound.log"), "");
}

TEST_F(Program, SoundLogAndWavOfTheIntro) {
  write("s.txt", "key space\n");
  const Outcome r = run("--headless --script s.txt --sound-log sound.log --wav sound.wav");
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream log(slurp(dir_ / "sound.log"));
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
  const std::string wav = slurp(dir_ / "sound.wav");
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
      {"--headless --sound-log nodir/x.log", "cannot write the sound log"},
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

}  // namespace
