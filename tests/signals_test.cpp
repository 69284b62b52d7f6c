// The built program ended from outside: SIGINT, SIGTERM and SIGHUP in the
// middle of a long headless run, and a standard output nobody reads any
// more, leave every output complete; inputs that would make it wait on the
// system (FIFOs) are passed over, or the wait ends on Ctrl-C.
// The signalled runs are in real time, as a signal comes to a program while
// it runs: each is sent once the program shows it has got where the signal
// is meant to find it (a log that has grown, the call it sleeps in).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/script.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/run_outputs.h"
#include "tests/support/watch.h"

namespace {

namespace fs = std::filesystem;
using velnox_test::games;
using velnox_test::kOneGame;
using velnox_test::Launch;
using velnox_test::read_text;
using velnox_test::valid_wav;
using velnox_test::write_text;

::testing::AssertionResult whole_lines(const fs::path& path, bool may_be_empty) {
  const std::string text = read_text(path);
  if (!fs::exists(path) || (text.empty() && !may_be_empty) ||
      (!text.empty() && text.back() != '\n')) {
    return ::testing::AssertionFailure() << path << " is empty or ends inside a line";
  }
  return ::testing::AssertionSuccess();
}

// Every output of the run complete: the WAV valid, the logs of whole lines,
// the record a script, no file left beside them. A run ended before its
// first sound or frame may leave them empty.
void expect_complete_outputs(const fs::path& dir, bool may_be_empty = false) {
  EXPECT_TRUE(valid_wav(dir / "a.wav", may_be_empty));
  EXPECT_TRUE(whole_lines(dir / "s.log", may_be_empty));
  EXPECT_TRUE(whole_lines(dir / "t.tsv", may_be_empty));
  pc::Script script;
  std::string error;
  EXPECT_TRUE(pc::parse_script(read_text(dir / "r.txt"), script, error)) << error;
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

const std::vector<std::string> kAllOutputs = {"--wav",   "a.wav", "--sound-log", "s.log",
                                              "--trace", "t.tsv", "--record",    "r.txt"};

class Ended : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(VELNOX_TEST_BMP, dir() / "VELNOX.BMP"); }
  fs::path dir() const { return scratch_.work(); }
  // Waits until the file has grown past `bytes` (the run is under way).
  static bool grows(const fs::path& path, uintmax_t bytes) {
    return velnox_test::eventually([&] {
      std::error_code ec;
      const fs::path written = velnox_test::being_written(path);
      return fs::exists(written, ec) && fs::file_size(written, ec) > bytes;
    });
  }
  velnox_test::Scratch scratch_;
};

struct StopSignal {
  const char* name;
  int signal;
};

class StopSignals : public Ended, public ::testing::WithParamInterface<StopSignal> {};

TEST_P(StopSignals, EndALongRunWithStatusZeroAndItsOutputsComplete) {
  // Hundreds of games: the run is far from its end when the signal comes.
  write_text(dir() / "games.txt", games(400));
  Launch launch;
  launch.args = {"--headless", "--script", "games.txt"};
  launch.args.insert(launch.args.end(), kAllOutputs.begin(), kAllOutputs.end());
  const pid_t pid = velnox_test::start_built_program(dir(), launch);
  ASSERT_TRUE(grows(dir() / "s.log", 1 << 20)) << read_text(dir() / "err.txt");
  kill(pid, GetParam().signal);
  const velnox_test::Finished f = velnox_test::finish_built_program(pid, dir(), 30);
  ASSERT_TRUE(f.in_time);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  EXPECT_EQ(f.outcome.err, "velnox: interrupted; ending\n")
      << "ended by the signal, not the script";
  expect_complete_outputs(dir());
}

INSTANTIATE_TEST_SUITE_P(Table, StopSignals,
                         ::testing::Values(StopSignal{"sigint", SIGINT},
                                           StopSignal{"sigterm", SIGTERM},
                                           StopSignal{"sighup", SIGHUP}),
                         [](const ::testing::TestParamInfo<StopSignal>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(Ended, ClosedStandardOutputIsSaidAndLeavesTheOutputsComplete) {
  write_text(dir() / "game.txt", kOneGame);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);  // the program holds only the write end
  Launch launch;
  launch.args = {"--headless", "--script", "game.txt"};
  launch.args.insert(launch.args.end(), kAllOutputs.begin(), kAllOutputs.end());
  launch.out_fd = out[1];
  const pid_t pid = velnox_test::start_built_program(dir(), launch);
  close(out[1]);
  // As `| head -c 10`: a few bytes read, then nobody reads any more.
  std::size_t taken = 0;
  for (char first[10]; taken < sizeof first;) {
    const ssize_t n = read(out[0], first, sizeof first - taken);
    ASSERT_GT(n, 0);
    taken += static_cast<std::size_t>(n);
  }
  close(out[0]);
  const velnox_test::Finished f = velnox_test::finish_built_program(pid, dir(), 30);
  ASSERT_TRUE(f.in_time);
  EXPECT_EQ(f.outcome.status, 3) << "not ended by SIGPIPE";
  EXPECT_NE(f.outcome.err.find("velnox: standard output: cannot write (Broken pipe)\n"),
            std::string::npos)
      << f.outcome.err;
  // Where the run stood when it noticed depends on how fast the reader went.
  expect_complete_outputs(dir(), true);
}

// Inputs that are FIFOs: the pictures and the fonts are passed over (the
// run goes on without them), a script FIFO that nobody writes is waited
// for until Ctrl-C.
TEST_F(Ended, FifoPicturesAndFontsArePassedOver) {
  fs::remove(dir() / "VELNOX.BMP");
  ASSERT_EQ(mkfifo((dir() / "VELNOX.BMP").c_str(), 0600), 0);
  fs::create_directory(dir() / "fonts");
  for (const char* font : {"rowmant.jhf", "rowmans.jhf", "futural.jhf", "gothiceng.jhf"}) {
    ASSERT_EQ(mkfifo((dir() / "fonts" / font).c_str(), 0600), 0);
  }
  write_text(dir() / "game.txt", kOneGame);
  Launch launch;
  launch.args = {"--headless", "--script", "game.txt"};
  launch.env = {{"VELNOX_FONT_PATH", "fonts"}};
  const velnox_test::Finished f =
      velnox_test::finish_built_program(velnox_test::start_built_program(dir(), launch), dir(), 30);
  ASSERT_TRUE(f.in_time) << "the program waited on a FIFO";
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  EXPECT_NE(f.outcome.out.find(velnox_test::kLoadingLines), std::string::npos);
}

TEST_F(Ended, CtrlCEndsTheWaitForAScriptFifo) {
  ASSERT_EQ(mkfifo((dir() / "script").c_str(), 0600), 0);
  Launch launch;
  launch.args = {"--headless", "--script", "script"};
  const pid_t pid = velnox_test::start_built_program(dir(), launch);
  // Sent once the program waits in the open for a writer that never comes,
  // with its handler in place: the open is the wait under test.
  EXPECT_TRUE(velnox_test::eventually([pid] {
    return velnox_test::catches(pid, SIGINT) && velnox_test::asleep_in(pid) == SYS_openat;
  })) << "the program never waited in the open";
  kill(pid, SIGINT);
  const velnox_test::Finished f = velnox_test::finish_built_program(pid, dir(), 60);
  ASSERT_TRUE(f.in_time) << "Ctrl-C did not end the wait";
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  EXPECT_EQ(f.outcome.err, "velnox: interrupted; ending\n");
  EXPECT_EQ(f.outcome.out, "");
}

TEST_F(Ended, ScriptFromAPipeIsPlayed) {
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);  // the program holds only the read end
  ASSERT_EQ(fcntl(in[0], F_SETFD, 0), 0);
  std::thread writer([&in] {
    const std::string text = kOneGame;
    // A line at a time, with pauses, as a program that makes the script would.
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at) + 1;
      if (write(in[1], text.data() + at, end - at) < 0) break;
      at = end;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(in[1]);
  });
  Launch launch;
  launch.args = {"--headless", "--script", "/dev/fd/" + std::to_string(in[0]), "--record", "r.txt"};
  const pid_t pid = velnox_test::start_built_program(dir(), launch);
  close(in[0]);
  writer.join();
  const velnox_test::Finished f = velnox_test::finish_built_program(pid, dir(), 30);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  pc::Script script;
  std::string error;
  ASSERT_TRUE(pc::parse_script(read_text(dir() / "r.txt"), script, error)) << error;
  EXPECT_EQ(script.keys.size(), 10u);
}

}  // namespace
