// The built program's outputs when they cannot be written: refused before
// the game when that can be known (status 2, nothing run), said once and
// ended with status 3 when they fail as it goes; outputs on one file or on
// an input refused; a WAV that is whole or absent; the WAV's memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/script.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/run_outputs.h"
#include "tests/support/watch.h"

namespace {

// The most memory a run of little memory may take: the sanitizers' own
// shadow memory comes on top of the program's in their build.
#ifdef VELNOX_SANITIZED
constexpr long long kLittleMemoryKb = 160LL << 10;
#else
constexpr long long kLittleMemoryKb = 40LL << 10;
#endif

namespace fs = std::filesystem;
using velnox_test::games;
using velnox_test::kOneGame;
using velnox_test::Launch;
using velnox_test::read_bytes;
using velnox_test::read_text;
using velnox_test::valid_wav;
using velnox_test::write_text;

// No file of the run's own left beside the outputs (a WAV's or a record's
// file written beside its name).
std::vector<std::string> hidden_files(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') found.push_back(name);
  }
  return found;
}

std::size_t times_said(const std::string& err, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
  return n;
}

class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(VELNOX_TEST_BMP, dir() / "VELNOX.BMP");
    write_text(dir() / "game.txt", kOneGame);
  }
  fs::path dir() const { return scratch_.work(); }
  velnox_test::Finished run(Launch launch, int seconds = 60) {
    return velnox_test::finish_built_program(velnox_test::start_built_program(dir(), launch), dir(),
                                             seconds);
  }
  velnox_test::Scratch scratch_;
};

struct BadOutput {
  const char* name;
  std::function<void(const fs::path&)> make;  // what lies in the folder before the run
  std::vector<std::string> args;              // after --headless --script game.txt
  int status;
  const char* says;  // said exactly once on standard error
  long long file_size_limit = -1;
  const char* out = "out.txt";
  std::function<void(const fs::path&)> check = nullptr;
};

void fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
void link(const char* to, const fs::path& at) { fs::create_symlink(to, at); }
void shots_folder(const fs::path& d) { fs::create_directory(d / "sh"); }
void is_absent(const fs::path& path) { EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path; }

// Every output that cannot be made, or may not be made, ends the run before
// the game with status 2 and one message; failing as it goes, with 3.
const BadOutput kBadOutputs[] = {
    // Known before the game: nothing is run.
    {"record_in_a_missing_folder",
     nullptr,
     {"--record", "nodir/r.txt"},
     2,
     "velnox: nodir/r.txt: cannot write the record (No such file or directory)\n"},
    {"trace_in_a_missing_folder",
     nullptr,
     {"--trace", "nodir/t.txt"},
     2,
     "velnox: nodir/t.txt: cannot write the trace (No such file or directory)\n"},
    {"sound_log_in_a_missing_folder",
     nullptr,
     {"--sound-log", "nodir/x.log"},
     2,
     "velnox: nodir/x.log: cannot write the sound log (No such file or directory)\n"},
    {"record_on_a_folder",
     nullptr,
     {"--record", "."},
     2,
     "velnox: .: cannot write the record (a folder)\n"},
    {"record_on_a_full_device",
     nullptr,
     {"--record", "/dev/full"},
     2,
     "velnox: /dev/full: cannot write the record (No space left on device)\n"},
    {"wav_on_a_folder",
     [](const fs::path& d) { fs::create_directory(d / "w"); },
     {"--wav", "w"},
     2,
     "velnox: w: cannot write the sound (a folder)\n"},
    {"wav_in_a_missing_folder",
     nullptr,
     {"--wav", "nodir/a.wav"},
     2,
     "velnox: nodir/a.wav: cannot write the sound (No such file or directory)\n"},
    {"wav_on_a_full_device",
     nullptr,
     {"--wav", "/dev/full"},
     2,
     "velnox: /dev/full: cannot write the sound (No space left on device)\n"},
    {"shots_on_a_file",
     [](const fs::path& d) { write_text(d / "f", "x"); },
     {"--shots", "f"},
     2,
     "velnox: f: cannot make the shots folder\n"},
    {"record_on_a_fifo_with_no_reader",
     [](const fs::path& d) { fifo(d / "p"); },
     {"--record", "p"},
     2,
     "velnox: p: cannot write the record (a FIFO with no reader)\n"},
    {"trace_on_a_fifo_with_no_reader",
     [](const fs::path& d) { fifo(d / "p"); },
     {"--trace", "p"},
     2,
     "velnox: p: cannot write the trace (a FIFO with no reader)\n"},
    {"sound_log_on_a_fifo_with_no_reader",
     [](const fs::path& d) { fifo(d / "p"); },
     {"--sound-log", "p"},
     2,
     "velnox: p: cannot write the sound log (a FIFO with no reader)\n"},
    {"wav_on_a_fifo_with_no_reader",
     [](const fs::path& d) { fifo(d / "p"); },
     {"--wav", "p"},
     2,
     "velnox: p: cannot write the sound (a FIFO with no reader)\n"},
    // Outputs on one file, or on an input, by any name.
    {"trace_on_the_script",
     nullptr,
     {"--trace", "game.txt"},
     2,
     "velnox: --trace game.txt and --script game.txt are the same file\n"},
    {"wav_on_the_script_spelled_otherwise",
     nullptr,
     {"--wav", "./game.txt"},
     2,
     "velnox: --wav ./game.txt and --script game.txt are the same file\n"},
    {"sound_log_on_a_hard_link_to_the_script",
     [](const fs::path& d) { fs::create_hard_link(d / "game.txt", d / "h"); },
     {"--sound-log", "h"},
     2,
     "velnox: --sound-log h and --script game.txt are the same file\n"},
    {"record_and_trace_on_one_new_file",
     nullptr,
     {"--record", "o", "--trace", "./o"},
     2,
     "velnox: --record o and --trace ./o are the same file\n",
     -1,
     "out.txt",
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "o")); }},
    {"record_on_its_script_when_that_is_a_fifo",
     [](const fs::path& d) { fifo(d / "p"); },
     {"--script", "p", "--record", "p"},
     2,
     "velnox: --record p and --script p are the same file\n",
     -1,
     "out.txt",
     [](const fs::path& d) { EXPECT_FALSE(fs::is_regular_file(d / "p")); }},
    {"record_on_the_pictures",
     nullptr,
     {"--record", "VELNOX.BMP"},
     2,
     "velnox: --record VELNOX.BMP and the pictures VELNOX.BMP are the same file\n",
     -1,
     "out.txt",
     [](const fs::path& d) {
       EXPECT_EQ(read_bytes(d / "VELNOX.BMP"), read_bytes(VELNOX_TEST_BMP));
     }},
    {"record_on_a_font",
     [](const fs::path& d) {
       fs::create_directory(d / "fonts");
       fs::copy_file(VELNOX_HERSHEY_DIR "/rowmant.jhf", d / "fonts" / "rowmant.jhf");
     },
     {"--record", "fonts/rowmant.jhf"},
     2,
     "velnox: --record fonts/rowmant.jhf and a font fonts/rowmant.jhf are the same file\n",
     -1,
     "out.txt",
     [](const fs::path& d) {
       EXPECT_EQ(read_bytes(d / "fonts" / "rowmant.jhf"),
                 read_bytes(VELNOX_HERSHEY_DIR "/rowmant.jhf"));
     }},
    // Names that lead to one file through links, dangling ones included.
    {"trace_and_record_through_a_link_to_a_new_name",
     [](const fs::path& d) { link("n.txt", d / "d.link"); },
     {"--trace", "n.txt", "--record", "d.link"},
     2,
     "velnox: --record d.link and --trace n.txt are the same file\n",
     -1,
     "out.txt",
     [](const fs::path& d) { is_absent(d / "n.txt"); }},
    {"wav_and_sound_log_through_a_link_to_a_new_name",
     [](const fs::path& d) { link("n.wav", d / "w.link"); },
     {"--wav", "n.wav", "--sound-log", "w.link"},
     2,
     "velnox: --sound-log w.link and --wav n.wav are the same file\n",
     -1,
     "out.txt",
     [](const fs::path& d) { is_absent(d / "n.wav"); }},
    {"two_links_to_one_new_name_in_another_folder",
     [](const fs::path& d) {
       fs::create_directory(d / "sub");
       link("sub/x", d / "a.link");
       link("../sub/x", d / "sub" / "b.link");
     },
     {"--trace", "a.link", "--wav", "sub/b.link"},
     2,
     "velnox: --trace a.link and --wav sub/b.link are the same file\n"},
    // A loop of links is no file, for every output.
    {"record_on_a_loop_of_links",
     [](const fs::path& d) { link("l2", d / "l1"), link("l1", d / "l2"); },
     {"--record", "l1"},
     2,
     "velnox: l1: cannot write the record (Too many levels of symbolic links)\n"},
    {"trace_on_a_loop_of_links",
     [](const fs::path& d) { link("l1", d / "l1"); },
     {"--trace", "l1"},
     2,
     "velnox: l1: cannot write the trace (Too many levels of symbolic links)\n"},
    {"sound_log_on_a_loop_of_links",
     [](const fs::path& d) { link("l1", d / "l1"); },
     {"--sound-log", "l1"},
     2,
     "velnox: l1: cannot write the sound log (Too many levels of symbolic links)\n"},
    {"wav_on_a_loop_of_links",
     [](const fs::path& d) { link("l2", d / "l1"), link("l1", d / "l2"); },
     {"--wav", "l1"},
     2,
     "velnox: l1: cannot write the sound (Too many levels of symbolic links)\n",
     -1,
     "out.txt",
     [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "l1")); }},
    // Names in the shots folder: a shot never replaces an input or an output.
    {"trace_named_as_a_shot",
     shots_folder,
     {"--shots", "sh", "--trace", "sh/003.png"},
     2,
     "velnox: --trace sh/003.png is in the shots folder, named as a shot\n",
     -1,
     "out.txt",
     [](const fs::path& d) { is_absent(d / "sh" / "003.png"); }},
    {"wav_named_as_a_shot_through_a_link",
     [](const fs::path& d) { shots_folder(d), link("sh/002.png", d / "w"); },
     {"--shots", "sh", "--wav", "w"},
     2,
     "velnox: --wav w is in the shots folder, named as a shot\n"},
    {"script_named_as_a_shot",
     [](const fs::path& d) {
       shots_folder(d), fs::copy_file(d / "game.txt", d / "sh" / "004.png");
     },
     {"--script", "sh/004.png", "--shots", "sh"},
     2,
     "velnox: --script sh/004.png is in the shots folder, named as a shot\n",
     -1,
     "out.txt",
     [](const fs::path& d) { EXPECT_EQ(read_text(d / "sh" / "004.png"), kOneGame); }},
    {"a_file_that_is_no_shot_under_a_shots_name",
     [](const fs::path& d) { shots_folder(d), write_text(d / "sh" / "005.png", "notes\n"); },
     {"--shots", "sh"},
     2,
     "velnox: sh/005.png: not a shot, in the shots folder under a shot's name\n",
     -1,
     "out.txt",
     [](const fs::path& d) { EXPECT_EQ(read_text(d / "sh" / "005.png"), "notes\n"); }},
    {"a_link_under_a_shots_name",
     [](const fs::path& d) { shots_folder(d), link("../game.txt", d / "sh" / "001.png"); },
     {"--shots", "sh"},
     2,
     "velnox: sh/001.png: not a shot, in the shots folder under a shot's name\n"},
    {"a_folder_under_a_shots_name",
     [](const fs::path& d) { fs::create_directories(d / "shots" / "003.png"); },
     {"--shots", "shots"},
     2,
     "velnox: shots/003.png: not a shot, in the shots folder under a shot's name\n"},
    // Failing as the game goes: the run ends with status 3.
    {"wav_past_a_full_disk",
     nullptr,
     {"--wav", "a.wav"},
     3,
     "velnox: a.wav: cannot write the sound (File too large)\n",
     256 << 10,
     "out.txt",
     [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "a.wav")); }},
    {"sound_log_past_a_full_disk",
     nullptr,
     {"--sound-log", "s.log"},
     3,
     "velnox: s.log: cannot write the sound log (File too large)\n",
     256 << 10,
     "out.txt",
     [](const fs::path& d) {
       const std::string log = read_text(d / "s.log");
       ASSERT_FALSE(log.empty());
       EXPECT_EQ(log.back(), '\n') << "the log ends with a whole line";
     }},
    {"trace_past_a_full_disk",
     nullptr,
     {"--trace", "t.tsv"},
     3,
     "velnox: t.tsv: cannot write the trace (File too large)\n",
     8 << 10,
     "out.txt",
     [](const fs::path& d) {
       const std::string trace = read_text(d / "t.tsv");
       ASSERT_FALSE(trace.empty());
       EXPECT_EQ(trace.back(), '\n');
     }},
    {"standard_output_on_a_full_device",
     nullptr,
     {},
     3,
     "velnox: standard output: cannot write",
     -1,
     "/dev/full"},
    {"shot_past_a_full_disk",
     nullptr,
     {"--shots", "shots"},
     3,
     "velnox: shots/001.png: cannot write the shot; no more shots are taken\n",
     600,
     "/dev/null",
     [](const fs::path& d) {
       EXPECT_FALSE(fs::exists(d / "shots" / "001.png"));
       EXPECT_FALSE(fs::exists(d / "shots" / "002.png")) << "no gap in the shots kept";
     }},
};

class BadOutputs : public Outputs, public ::testing::WithParamInterface<BadOutput> {};

TEST_P(BadOutputs, EndWithTheirStatusAndOneMessage) {
  const BadOutput& row = GetParam();
  if (row.make) row.make(dir());
  Launch launch;
  launch.args = {"--headless"};
  // The rows that name a script of their own play it instead of game.txt.
  if (std::find(row.args.begin(), row.args.end(), "--script") == row.args.end()) {
    launch.args.insert(launch.args.end(), {"--script", "game.txt"});
  }
  launch.args.insert(launch.args.end(), row.args.begin(), row.args.end());
  launch.env = {{"VELNOX_FONT_PATH", "fonts:" VELNOX_HERSHEY_DIR}};
  launch.file_size_limit = row.file_size_limit;
  launch.out = row.out;
  const velnox_test::Finished f = run(launch, 30);
  ASSERT_TRUE(f.in_time) << "the program waited: " << f.outcome.err;
  EXPECT_EQ(f.outcome.status, row.status) << f.outcome.err;
  EXPECT_EQ(times_said(f.outcome.err, row.says), 1u) << f.outcome.err;
  if (row.status == 2) {
    EXPECT_EQ(f.outcome.err, row.says) << "nothing else was said";
    EXPECT_EQ(f.outcome.out, "") << "nothing was run";
  }
  EXPECT_EQ(read_text(dir() / "game.txt"), kOneGame) << "the script is as it was";
  EXPECT_EQ(hidden_files(dir()), std::vector<std::string>{});
  if (row.check) row.check(dir());
}

INSTANTIATE_TEST_SUITE_P(Table, BadOutputs, ::testing::ValuesIn(kBadOutputs),
                         [](const ::testing::TestParamInfo<BadOutput>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(Outputs, RecordReplacesItsOwnScriptAtTheEnd) {
  Launch launch;
  launch.args = {"--headless", "--script", "game.txt", "--record", "game.txt"};
  const velnox_test::Finished f = run(launch);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  const std::string record = read_text(dir() / "game.txt");
  EXPECT_EQ(record.rfind("intro play  # VELNOX record", 0), 0u) << record;
  EXPECT_EQ(hidden_files(dir()), std::vector<std::string>{});
  // The record plays the same game again.
  pc::Script script;
  std::string error;
  EXPECT_TRUE(pc::parse_script(record, script, error)) << error;
  EXPECT_EQ(script.keys.size(), 10u);
}

TEST_F(Outputs, WavAndRecordThroughALinkGoToWhatItNames) {
  fs::create_directory(dir() / "real");
  fs::create_symlink("real/a.wav", dir() / "a.wav");
  fs::create_symlink("real/game.txt", dir() / "link.txt");
  fs::copy_file(dir() / "game.txt", dir() / "real" / "game.txt");
  Launch launch;
  launch.args = {"--headless", "--script", "link.txt", "--record", "link.txt", "--wav", "a.wav"};
  const velnox_test::Finished f = run(launch);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  EXPECT_TRUE(fs::is_symlink(dir() / "a.wav"));
  EXPECT_TRUE(fs::is_symlink(dir() / "link.txt"));
  EXPECT_TRUE(valid_wav(dir() / "real" / "a.wav"));
  EXPECT_EQ(read_text(dir() / "real" / "game.txt").rfind("intro play  # VELNOX record", 0), 0u);
  EXPECT_EQ(hidden_files(dir() / "real"), std::vector<std::string>{});
}

TEST_F(Outputs, DevicesMayTakeSeveralOutputs) {
  Launch launch;
  launch.args = {"--headless", "--script",  "game.txt", "--sound-log", "/dev/null",
                 "--wav",      "/dev/null", "--trace",  "/dev/null"};
  const velnox_test::Finished f = run(launch);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
}

// Many games with --wav keep to little memory (the sound goes out as it is
// made) and leave a valid file. The figure for 1,000 games is the same.
TEST_F(Outputs, WavOfManyGamesTakesLittleMemory) {
  constexpr int kGames = 25;
  write_text(dir() / "games.txt", games(kGames));
  Launch launch;
  launch.args = {"--headless", "--script", "games.txt", "--wav", "a.wav", "--sound-log", "s.log"};
  const velnox_test::Finished f = run(launch);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  EXPECT_TRUE(valid_wav(dir() / "a.wav"));
  const auto bytes = fs::file_size(dir() / "a.wav");
  std::printf("%d games with --wav: a WAV of %llu MB, peak memory %lld MB\n", kGames,
              static_cast<unsigned long long>(bytes >> 20), f.peak_rss_kb >> 10);
  EXPECT_GT(bytes, 60u << 20) << "the sound is far larger than the memory allowed";
  EXPECT_LT(f.peak_rss_kb, kLittleMemoryKb);
}

// An endless script ends at its first line, at once, in little memory.
TEST_F(Outputs, EndlessScriptsEndAtOnceWithStatusTwo) {
  for (const char* endless : {"/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(endless);
    if (!fs::exists(endless)) continue;
    Launch launch;
    launch.args = {"--headless", "--script", endless};
    const velnox_test::Finished f = run(launch, 20);
    ASSERT_TRUE(f.in_time);
    EXPECT_EQ(f.outcome.status, 2);
    EXPECT_EQ(f.outcome.err.rfind(std::string("velnox: ") + endless + ": line ", 0), 0u)
        << f.outcome.err;
    EXPECT_EQ(f.outcome.out, "");
    std::printf("--script %s: peak memory %lld MB\n", endless, f.peak_rss_kb >> 10);
    EXPECT_LT(f.peak_rss_kb, kLittleMemoryKb);
  }
}

namespace streams {

// All that `fd` gives until its end.
std::string drain(int fd) {
  std::string all;
  char block[1 << 16];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    all.append(block, static_cast<std::size_t>(n));
  }
  return all;
}

struct OnStdout {
  const char* name;
  const char* option;
  const char* spelled;  // how standard output is named
  bool wav;
};

class OutputOnStdout : public Outputs, public ::testing::WithParamInterface<OnStdout> {};

// Through a pipe, standard output carries the output alone, the same bytes
// as the file (a WAV's header then gives the largest sizes, as a stream
// cannot be rewound).
TEST_P(OutputOnStdout, ThroughAPipeIsTheFileWithoutTheConsoleText) {
  const OnStdout& row = GetParam();
  Launch file;
  file.args = {"--headless", "--script", "game.txt", row.option, "ref"};
  ASSERT_EQ(run(file).outcome.status, 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  Launch piped;
  piped.args = {"--headless", "--script", "game.txt", row.option, row.spelled};
  piped.out_fd = pipe_fds[1];
  const pid_t pid = velnox_test::start_built_program(dir(), piped);
  ::close(pipe_fds[1]);
  const std::string got = drain(pipe_fds[0]);
  ::close(pipe_fds[0]);
  const velnox_test::Finished f = velnox_test::finish_built_program(pid, dir(), 60);
  ASSERT_TRUE(f.in_time);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  std::string want = read_text(dir() / "ref");
  ASSERT_FALSE(want.empty());
  if (row.wav) {
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got.substr(4, 4), std::string("\xFF\xFF\xFF\xFF", 4).replace(0, 1, "\xFE"));
    for (const std::size_t at : {4u, 40u}) want.replace(at, 4, got.substr(at, 4));
  }
  EXPECT_TRUE(got == want) << "the output holds other bytes than its file";
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputOnStdout,
    ::testing::Values(OnStdout{"wav_by_its_device_name", "--wav", "/dev/stdout", true},
                      OnStdout{"wav_as_a_dash", "--wav", "-", true},
                      OnStdout{"trace_by_its_device_name", "--trace", "/dev/stdout", false},
                      OnStdout{"record_as_a_dash", "--record", "-", false},
                      OnStdout{"sound_log_by_its_device_name", "--sound-log", "/dev/stdout",
                               false}),
    [](const ::testing::TestParamInfo<OnStdout>& p) { return std::string(p.param.name); });

// Standard output on a file: the WAV written there is the file, header and all.
TEST_F(Outputs, WavOnStandardOutputThatIsAFileIsByteForByteTheFile) {
  Launch file;
  file.args = {"--headless", "--script", "game.txt", "--wav", "a.wav"};
  ASSERT_EQ(run(file).outcome.status, 0);
  Launch to_stdout;
  to_stdout.args = {"--headless", "--script", "game.txt", "--wav", "/dev/stdout"};
  to_stdout.out = "s.wav";
  ASSERT_EQ(run(to_stdout).outcome.status, 0);
  EXPECT_TRUE(read_bytes(dir() / "s.wav") == read_bytes(dir() / "a.wav"));
}

struct Closed {
  const char* name;
  int fd;  // closed at start
  const char* option;
  int status;  // a closed standard output is a failed output
};

class ClosedStandardDescriptor : public Outputs, public ::testing::WithParamInterface<Closed> {};

// A descriptor closed at start is taken by no output: each holds its own.
TEST_P(ClosedStandardDescriptor, IsTakenByNoOutput) {
  const Closed& row = GetParam();
  Launch open;
  open.args = {"--headless", "--script", "game.txt", row.option, "ref"};
  ASSERT_EQ(run(open).outcome.status, 0);
  Launch closed;
  closed.args = {"--headless", "--script", "game.txt", row.option, "c"};
  closed.closed = {row.fd};
  const velnox_test::Finished f = run(closed);
  EXPECT_EQ(f.outcome.status, row.status) << f.outcome.err;
  EXPECT_EQ(read_text(dir() / "c"), read_text(dir() / "ref"));
}

INSTANTIATE_TEST_SUITE_P(Table, ClosedStandardDescriptor,
                         ::testing::Values(Closed{"output_with_sound_log", 1, "--sound-log", 3},
                                           Closed{"output_with_record", 1, "--record", 3},
                                           Closed{"error_with_trace", 2, "--trace", 0},
                                           Closed{"error_with_sound_log", 2, "--sound-log", 0},
                                           Closed{"input_with_trace", 0, "--trace", 0}),
                         [](const ::testing::TestParamInfo<Closed>& p) {
                           return std::string(p.param.name);
                         });

// Real time: two programs race for one output.
class TwoRunsAtOnce : public Outputs, public ::testing::WithParamInterface<const char*> {};

// Two runs on one output at once leave one whole run's output, never a mix.
TEST_P(TwoRunsAtOnce, LeaveOneWholeRunsOutput) {
  write_text(dir() / "games.txt", games(10));
  Launch one;
  one.args = {"--headless", "--script", "games.txt", std::string("--") + GetParam(), "ref"};
  ASSERT_EQ(run(one).outcome.status, 0);
  Launch both = one;
  both.args.back() = "o";
  both.out = "/dev/null";
  const pid_t a = velnox_test::start_built_program(dir(), both);
  const pid_t b = velnox_test::start_built_program(dir(), both);
  EXPECT_TRUE(velnox_test::finish_built_program(a, dir(), 60).in_time);
  EXPECT_TRUE(velnox_test::finish_built_program(b, dir(), 60).in_time);
  EXPECT_TRUE(read_text(dir() / "o") == read_text(dir() / "ref")) << "the output is not one run's";
  EXPECT_EQ(hidden_files(dir()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, TwoRunsAtOnce,
                         ::testing::Values("trace", "record", "sound-log", "wav"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A hidden file a killed run left is removed by the next run on its output;
// one a live run holds (its lock), or one just made, is not.
TEST_F(Outputs, StaleHiddenFilesOfAnOutputAreRemovedAndLiveOnesKept) {
  const auto hidden = [this](const char* name, bool old) {
    write_text(dir() / name, std::string(1 << 20, 'x'));
    if (old)
      fs::last_write_time(dir() / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  hidden(".t.tsv.Ab12Cd", true);   // killed run
  hidden(".t.tsv.Held01", true);   // live run: locked below
  hidden(".t.tsv.young1", false);  // a run that has just begun
  hidden(".u.tsv.Ab12Cd", true);   // another output's
  const int held = ::open((dir() / ".t.tsv.Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Launch launch;
  launch.args = {"--headless", "--script", "game.txt", "--trace", "t.tsv"};
  EXPECT_EQ(run(launch).outcome.status, 0);
  ::close(held);
  EXPECT_FALSE(fs::exists(dir() / ".t.tsv.Ab12Cd"));
  EXPECT_TRUE(fs::exists(dir() / ".t.tsv.Held01"));
  EXPECT_TRUE(fs::exists(dir() / ".t.tsv.young1"));
  EXPECT_TRUE(fs::exists(dir() / ".u.tsv.Ab12Cd"));
  EXPECT_TRUE(fs::exists(dir() / "t.tsv"));
}

struct Stall {
  const char* name;
  const char* option;  // on the FIFO whose reader stalls
  int signal;
  bool via_stdout = false;  // the FIFO is standard output, the option's file "-"
};

// Real time: a reader stalls while the program writes, and a signal comes
// once the program waits on it.
class StalledReader : public Outputs, public ::testing::WithParamInterface<Stall> {};

// Real time: a reader that takes nothing. Once the FIFO is full (the run
// stands in a write) a stop signal ends the run at once, with status 3 and
// its other outputs whole.
TEST_P(StalledReader, StopSignalEndsTheRunAndKeepsTheOtherOutputs) {
  const Stall& row = GetParam();
  write_text(dir() / "games.txt", games(200));
  ASSERT_EQ(::mkfifo((dir() / "u.fifo").c_str(), 0600), 0);
  const int reader = ::open((dir() / "u.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const bool record_on_fifo = std::string(row.option) == "--record";
  Launch launch;
  launch.args = {"--headless",
                 "--script",
                 "games.txt",
                 row.option,
                 row.via_stdout ? "-" : "u.fifo",
                 record_on_fifo ? "--trace" : "--record",
                 record_on_fifo ? "t.tsv" : "r.txt"};
  if (std::string(row.option) != "--sound-log")
    launch.args.insert(launch.args.end(), {"--sound-log", "s.log"});
  launch.out = row.via_stdout ? "u.fifo" : "/dev/null";
  const pid_t pid = velnox_test::start_built_program(dir(), launch);
  // The run stands in a write once it waits for the FIFO to take more: the
  // system call it is in is then a poll (the only one a headless run makes).
  const auto polling = [pid] {
    long call = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> call;
#ifdef SYS_poll
    if (call == SYS_poll) return true;
#endif
    return call == SYS_ppoll;
  };
  velnox_test::eventually(polling, std::chrono::seconds(120));
  ASSERT_TRUE(polling()) << "the run never stood in a write";
  ::kill(pid, row.signal);
  const velnox_test::Finished f = velnox_test::finish_built_program(pid, dir(), 30);
  ::close(reader);
  ASSERT_TRUE(f.in_time) << "the run hung in a write";
  EXPECT_EQ(f.outcome.status, 3) << f.outcome.err;
  EXPECT_NE(f.outcome.err.find(row.via_stdout ? "velnox: -: cannot write"
                                              : "velnox: u.fifo: cannot write"),
            std::string::npos)
      << f.outcome.err;
  for (const char* kept : {"t.tsv", "r.txt", "s.log"}) {
    if (!fs::exists(dir() / kept)) continue;
    const std::string text = read_text(dir() / kept);
    ASSERT_FALSE(text.empty()) << kept;
    EXPECT_EQ(text.back(), '\n') << kept << " ends with a whole line";
  }
  EXPECT_EQ(hidden_files(dir()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, StalledReader,
    ::testing::Values(Stall{"wav_sigterm", "--wav", SIGTERM}, Stall{"wav_sigint", "--wav", SIGINT},
                      Stall{"wav_sighup", "--wav", SIGHUP},
                      Stall{"trace_sigterm", "--trace", SIGTERM},
                      Stall{"sound_log_sigterm", "--sound-log", SIGTERM},
                      Stall{"record_sigterm", "--record", SIGTERM},
                      Stall{"trace_on_standard_output_sigterm", "--trace", SIGTERM, true}),
    [](const ::testing::TestParamInfo<Stall>& p) { return std::string(p.param.name); });

}  // namespace streams

namespace endless {

// The largest memory a live process has had, in bytes.
long long peak_memory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string word; status >> word;) {
    long long kb = 0;
    if (word == "VmHWM:" && status >> kb) return kb << 10;
  }
  return -1;
}

struct Endless {
  const char* name;
  const char* line;   // written again and again, as `yes` does
  long long written;  // bytes taken before the stop (the pipe holds 64 KiB)
};

// Real time: a pipe feeds the program as it runs, until a signal ends it.
class EndlessScript : public Outputs, public ::testing::WithParamInterface<Endless> {};

// Real time: a pipe that never ends is read as the run takes it, in
// bounded memory, and a stop signal ends the run at once.
TEST_P(EndlessScript, RunsInBoundedMemoryAndEndsOnAStopSignal) {
  const Endless& row = GetParam();
  std::signal(SIGPIPE, SIG_IGN);
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  std::atomic<long long> written{0};
  std::thread writer([&] {
    std::string block;
    while (block.size() < 65536) block += row.line;
    while (true) {
      const ssize_t n = ::write(pipe_fds[1], block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += n;
    }
    ::close(pipe_fds[1]);
  });
  Launch launch;
  launch.args = {"--headless", "--script", "/dev/stdin"};
  launch.in_fd = pipe_fds[0];
  launch.out = "/dev/null";
  const pid_t pid = velnox_test::start_built_program(dir(), launch);
  ::close(pipe_fds[0]);
  velnox_test::eventually([&] { return written >= row.written; }, std::chrono::seconds(120));
  const long long peak = peak_memory(pid);
  ::kill(pid, SIGINT);
  const velnox_test::Finished f = velnox_test::finish_built_program(pid, dir(), 30);
  writer.join();
  ASSERT_TRUE(f.in_time) << "the stop signal was not taken";
  EXPECT_GE(written, row.written);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  EXPECT_EQ(f.outcome.err.substr(f.outcome.err.rfind("velnox:")), "velnox: interrupted; ending\n");
  std::printf("%s: %lld MB read, peak memory %lld MB\n", row.name, written.load() >> 20,
              peak >> 20);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 32LL << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndlessScript,
    ::testing::Values(Endless{"keys", "key space\n", 256 << 10},
                      Endless{"holds", "hold none 1\n", 64 << 20},
                      Endless{"holds_that_change", "hold alt 1\nhold none 1\n", 64 << 20},
                      Endless{"times", "time 5\n", 64 << 20}),
    [](const ::testing::TestParamInfo<Endless>& p) { return std::string(p.param.name); });

// A script of millions of holds runs in the memory of a small machine, to
// the end of its keys.
TEST_F(Outputs, MillionsOfHoldsRunInLittleMemory) {
#ifdef VELNOX_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit a 64 MB address space";
#endif
  {
    std::ofstream out(dir() / "holds.txt", std::ios::binary);
    out << kOneGame;
    for (int k = 0; k < 2000000; ++k) out << "hold alt 1\nhold none 1\n";
  }
  Launch launch;
  launch.args = {"--headless", "--script", "holds.txt"};
  launch.memory_limit = 64LL << 20;
  launch.out = "/dev/null";
  const velnox_test::Finished f = run(launch, 120);
  ASSERT_TRUE(f.in_time);
  EXPECT_EQ(f.outcome.status, 0) << f.outcome.err;
  EXPECT_EQ(f.outcome.err, "velnox: the script has no more keys; ending\n");
  std::printf("48 MB of holds: peak memory %lld MB\n", f.peak_rss_kb >> 10);
}

// Holds or times that lie further past the reads that want them than the
// run reads ahead are refused where they come, with their line: the run
// never plays otherwise than the whole script says.
TEST_F(Outputs, ItemsTooFarPastTheirReadsAreRefusedWithTheirLine) {
  {
    std::ofstream out(dir() / "far.txt", std::ios::binary);
    for (int k = 0; k < 300000; ++k) out << "time 5\n";
    out << "key space\n";
  }
  Launch launch;
  launch.args = {"--headless", "--script", "far.txt"};
  launch.out = "/dev/null";
  const velnox_test::Finished f = run(launch, 120);
  ASSERT_TRUE(f.in_time);
  EXPECT_EQ(f.outcome.status, 2);
  EXPECT_EQ(
      f.outcome.err,
      "velnox: far.txt: line 300001: more than 262144 items of other kinds come before this key, "
      "which an earlier read wanted\n");
}

}  // namespace endless

}  // namespace
