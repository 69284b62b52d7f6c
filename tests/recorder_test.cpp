// The record of a run: what the services read becomes a script that gives the
// same reads again, written so that the file is whole at every moment; on the
// headless host and on the window host.
#include "app/recorder.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "hosts/sdl/host_sdl.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/sdl_events.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "intro play  # VELNOX record: velnox --headless --script FILE plays it again\n";

using velnox_test::read_text;

class RecorderTest : public ::testing::Test {
 protected:
  void TearDown() override { pc::set_input_log(nullptr); }
  fs::path path(const char* name) const { return dir_ / name; }

  velnox_test::Scratch scratch_;
  fs::path dir_ = scratch_.work();
};

// Reads every kind of input the services give, and writes down what came
// and what the console echoed.
std::string session() {
  std::ostringstream out;
  for (int k = 0; k < 6; ++k) out << "getch " << pc::getch() << "\n";
  for (int k = 0; k < 4; ++k) out << "flags " << int{pc::keyflags()} << "\n";
  out << "time " << pc::time() << "\n";
  for (int k = 0; k < 3; ++k) out << "flags " << int{pc::keyflags()} << "\n";
  char line[40];
  out << "gets " << pc::gets(line, sizeof line) << "\n";
  out << "gets " << pc::gets(line, sizeof line) << "\n";
  out << "time " << pc::time() << "\n";  // past the script's clock readings
  char short_line[4];
  out << "gets " << pc::gets(short_line, sizeof short_line) << "\n";
  for (int k = 0; k < 2; ++k) out << "flags " << int{pc::keyflags()} << "\n";  // past the holds
  out << "gets " << pc::gets(line, sizeof line) << "\n";
  return out.str();
}

const char* const kSessionInput =
    "key a\nkey f1\nkey alt-x\nkey ctrl-c\n"
    "hold rshift 3\nhold none 2\nhold lshift+alt 2\n"
    "time 1234\n"
    "line ZED\n"
    "key Z\nkey X\nkey backspace\nkey D\nkey enter\n"  // a line mended with Backspace
    "line ABCDE\n"                                     // two characters refused
    "key A\nkey up\nkey B\nkey enter\n";               // an extended key in a line

// In the order of the reads; a line that replays exactly as a line item, the
// others key by key; a clock read between two equal flag reads parts them.
const std::string kSessionRecord = kHeader +
                                   "key a\nkey f1\nkey alt-x\nkey ctrl-c\n"
                                   "hold rshift 3\nhold none 1\n"
                                   "time 1234\n"
                                   "hold none 1\nhold lshift+alt 2\n"
                                   "line ZED\n"
                                   "key Z\nkey X\nkey backspace\nkey D\nkey enter\n"
                                   "time 1000000000\n"
                                   "key A\nkey B\nkey C\nkey D\nkey E\nkey enter\n"
                                   "hold none 2\n"
                                   "key A\nkey up\nkey B\nkey enter\n";

struct Played {
  std::string reads;
  std::string console;
};

Played play(const std::string& script, pc::Recorder* recorder) {
  velnox_test::Headless pc(script);
  pc::set_input_log(recorder);
  Played p;
  EXPECT_EQ(pc.run([&p] { p.reads = session(); }), -1);
  pc::set_input_log(nullptr);
  p.console = pc.console();
  return p;
}

TEST_F(RecorderTest, ReadsBecomeAScriptThatGivesTheSameReads) {
  pc::Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path("r.txt").string(), error)) << error;
  const Played first = play(kSessionInput, &recorder);
  EXPECT_TRUE(recorder.close());
  EXPECT_EQ(first.reads,
            "getch 97\ngetch 0\ngetch 59\ngetch 0\ngetch 45\ngetch 3\n"
            "flags 1\nflags 1\nflags 1\nflags 0\n"
            "time 1234\n"
            "flags 0\nflags 10\nflags 10\n"
            "gets ZED\ngets ZD\n"
            "time 1000000000\n"
            "gets ABC\n"
            "flags 0\nflags 0\n"
            "gets AB\n");
  const std::string record = read_text(path("r.txt"));
  EXPECT_EQ(record, kSessionRecord);

  // Played again from the record, and recorded again: the same reads, the
  // same echo, the same record.
  pc::Recorder again;
  ASSERT_TRUE(again.open(path("r2.txt").string(), error)) << error;
  const Played second = play(record, &again);
  EXPECT_TRUE(again.close());
  EXPECT_EQ(second.reads, first.reads);
  EXPECT_EQ(second.console, first.console);
  EXPECT_EQ(first.console, "ZED\nZX\b \bD\nABC\nAB\n");
  EXPECT_EQ(read_text(path("r2.txt")), record);
}

pc::KeyPress named(const char* name) {
  pc::KeyPress k{};
  EXPECT_TRUE(pc::key_by_name(name, k.ascii, k.scan)) << name;
  return k;
}

// One run of reads straight into a recorder, and the whole file after each.
std::vector<std::string> steps(pc::Recorder& r, const std::function<std::string()>& file) {
  std::vector<std::string> seen;
  for (int k = 0; k < 3; ++k) {
    r.flags(pc::kRightShift);
    seen.push_back(file());
  }
  r.begin_line(39);
  for (const char* key : {"Z", "E", "enter"}) {
    r.key(named(key));
    seen.push_back(file());
  }
  r.end_line();
  seen.push_back(file());
  r.flags(0);
  seen.push_back(file());
  r.time(77);
  seen.push_back(file());
  return seen;
}

TEST_F(RecorderTest, FileIsAWholeScriptAfterEveryRead) {
  pc::Recorder r;
  std::string error;
  ASSERT_TRUE(r.open(path("r.txt").string(), error)) << error;
  // Written beside its name until it is closed.
  const std::vector<std::string> seen =
      steps(r, [this] { return read_text(velnox_test::being_written(path("r.txt"))); });
  const std::vector<std::string> expected = {
      kHeader + "hold rshift 1\n",
      kHeader + "hold rshift 2\n",
      kHeader + "hold rshift 3\n",
      // The keys of a line being typed, until its Enter makes it a line item.
      kHeader + "hold rshift 3\nkey Z\n",
      kHeader + "hold rshift 3\nkey Z\nkey E\n",
      kHeader + "hold rshift 3\nkey Z\nkey E\nkey enter\n",
      kHeader + "hold rshift 3\nline ZE\n",
      kHeader + "hold rshift 3\nline ZE\nhold none 1\n",
      kHeader + "hold rshift 3\nline ZE\nhold none 1\ntime 77\n",
  };
  EXPECT_EQ(seen, expected);
  for (const std::string& text : seen) {
    pc::Script script;
    EXPECT_TRUE(pc::parse_script(text, script, error)) << error << "\n" << text;
  }
  EXPECT_TRUE(r.close());
  EXPECT_EQ(read_text(path("r.txt")), expected.back());
}

TEST_F(RecorderTest, PipeGetsTheSameRecordWhenEachItemIsDone) {
  const fs::path fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader is there before the record opens (a FIFO with none is refused).
  const int in = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(in, 0);
  ASSERT_EQ(::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK), 0);
  // A writer of the test's own holds the FIFO open until the record is done:
  // the reader sees its end only then, never before the record has opened it.
  const int held = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(held, 0);
  std::string received;
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
      received.append(buf, static_cast<std::size_t>(n));
    ::close(in);
  });
  pc::Recorder r;
  std::string error;
  const bool opened = r.open(fifo.string(), error);
  if (opened) {
    steps(r, [] { return std::string(); });
    EXPECT_TRUE(r.close());
  }
  ::close(held);
  reader.join();
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(received, kHeader + "hold rshift 3\nline ZE\nhold none 1\ntime 77\n");
}

TEST_F(RecorderTest, LinesThatWouldNotReplayExactlyAreWrittenKeyByKey) {
  struct Case {
    const char* what;
    std::size_t limit;
    std::vector<const char*> keys;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"plain", 39, {"a", "space", "#", "enter"}, "line a #\n"},
      {"empty", 39, {"enter"}, "line \n"},
      {"spaces kept", 39, {"space", "x", "space", "enter"}, "line  x \n"},
      {"at the limit", 2, {"a", "b", "enter"}, "line ab\n"},
      {"past the limit", 2, {"a", "b", "c", "enter"}, "key a\nkey b\nkey c\nkey enter\n"},
      {"backspace", 39, {"a", "backspace", "enter"}, "key a\nkey backspace\nkey enter\n"},
      {"control key", 39, {"a", "tab", "enter"}, "key a\nkey tab\nkey enter\n"},
      {"extended key", 39, {"f1", "enter"}, "key f1\nkey enter\n"},
      {"no enter yet", 39, {"a", "b"}, "key a\nkey b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Recorder r;
    std::string error;
    ASSERT_TRUE(r.open(path("r.txt").string(), error)) << error;
    r.begin_line(c.limit);
    for (const char* key : c.keys) r.key(named(key));
    if (std::string(c.keys.back()) == "enter") r.end_line();
    EXPECT_TRUE(r.close());
    EXPECT_EQ(read_text(path("r.txt")), kHeader + c.written);
  }
}

TEST_F(RecorderTest, EveryKeyTheHostsMakeIsWrittenAsAnItemThatReadsBack) {
  std::vector<std::string> names = {"space", "enter", "esc",  "backspace", "tab",  "ctrl-2",
                                    "up",    "down",  "left", "right",     "home", "end",
                                    "pgup",  "pgdn",  "ins",  "del"};
  for (int f = 1; f <= 10; ++f) {
    // Appended rather than "f" + to_string: GCC 12 at -O3 warns falsely
    // (-Wrestrict) on the literal-plus-string form.
    std::string name(1, 'f');
    name += std::to_string(f);
    names.push_back(name);
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    names.push_back(std::string("ctrl-") + c);
    names.push_back(std::string("alt-") + c);
  }
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("alt-") + c);
  for (char c = '!'; c <= '~'; ++c) names.push_back(std::string(1, c));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    pc::KeyPress key{};
    ASSERT_TRUE(pc::key_by_name(name, key.ascii, key.scan));
    const std::string item = pc::key_item(key);
    pc::Script script;
    std::string error;
    ASSERT_TRUE(pc::parse_script(item, script, error)) << error << ": " << item;
    ASSERT_EQ(script.keys.size(), 1u) << item;
    // The codes getch gives: the character, and for an extended key its scan code.
    EXPECT_EQ(script.keys[0].ascii, key.ascii) << item;
    if (key.ascii == 0) {
      EXPECT_EQ(script.keys[0].scan, key.scan) << item;
    }
  }
  // The left ALT's codes as the PC gives them.
  EXPECT_EQ(pc::key_item({0, 0x2D}), "key alt-x\n");
  EXPECT_EQ(pc::key_item({0, 0x78}), "key alt-1\n");
  EXPECT_EQ(pc::key_item({0, 0x81}), "key alt-0\n");
  EXPECT_EQ(pc::key_item({0, 0x01}), "");
}

TEST_F(RecorderTest, FlagsAreWrittenAsTheirNamesAndTheLockBitsLeftOut) {
  for (int f = 0; f < 16; ++f) {
    uint8_t back = 0xFF;
    EXPECT_TRUE(pc::parse_flags(pc::flags_name(static_cast<uint8_t>(f)), back)) << f;
    EXPECT_EQ(back, f);
  }
  EXPECT_EQ(pc::flags_name(0), "none");
  EXPECT_EQ(pc::flags_name(pc::kRightShift | pc::kAlt), "rshift+alt");

  // CAPS LOCK and the other lock bits above the low four mean nothing to the
  // game, and no script can give them.
  pc::Recorder r;
  std::string error;
  ASSERT_TRUE(r.open(path("r.txt").string(), error)) << error;
  r.flags(0x13);
  r.flags(0x03);
  r.flags(0xF0);
  EXPECT_TRUE(r.close());
  EXPECT_EQ(read_text(path("r.txt")), kHeader + "hold rshift+lshift 2\nhold none 1\n");
}

TEST_F(RecorderTest, AFileThatCannotBeMadeIsSaid) {
  pc::Recorder r;
  std::string error;
  EXPECT_FALSE(r.open((dir_ / "no" / "such" / "r.txt").string(), error));
  EXPECT_NE(error.find("cannot write the record"), std::string::npos) << error;
  EXPECT_TRUE(r.close());
}

// The window host under SDL's dummy drivers: its keys, held keys and clock
// are recorded by the same services, and the record gives the same reads on
// the headless host. In real time, as the window host paces its waits on the
// machine's clock; each read waits for the events pushed before it.
TEST(RecorderOnSdlHost, WindowInputReplaysHeadless) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  gfx::closegraph();
  pc::reset_services();
  std::unique_ptr<pc::Host> host = pc::make_sdl_host(pc::WindowConfig{});
  ASSERT_NE(host, nullptr);
  pc::set_host(host.get());
  velnox_test::Scratch scratch;
  const fs::path file = scratch.work() / "r.txt";
  pc::Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(file.string(), error)) << error;
  pc::set_input_log(&recorder);

  auto tap = [](SDL_Scancode code, const char* typed) {
    velnox_test::push_key(code, true);
    if (typed != nullptr) velnox_test::push_text(typed);
    velnox_test::push_key(code, false);
  };
  // Keys typed ahead go into the buffer; each is recorded when it is read.
  tap(SDL_SCANCODE_Q, "q");
  tap(SDL_SCANCODE_F1, nullptr);
  velnox_test::push_key(SDL_SCANCODE_LALT, true);
  tap(SDL_SCANCODE_X, "x");
  velnox_test::push_key(SDL_SCANCODE_LALT, false);
  tap(SDL_SCANCODE_Z, "Z");
  tap(SDL_SCANCODE_X, "X");
  tap(SDL_SCANCODE_BACKSPACE, nullptr);
  tap(SDL_SCANCODE_D, "D");
  tap(SDL_SCANCODE_RETURN, nullptr);
  velnox_test::push_key(SDL_SCANCODE_RSHIFT, true);
  host->wait(5);

  std::ostringstream first;
  for (int k = 0; k < 5; ++k) first << pc::getch() << " ";
  for (int k = 0; k < 3; ++k) first << int{pc::keyflags()} << " ";
  velnox_test::push_key(SDL_SCANCODE_RSHIFT, false);
  velnox_test::push_key(SDL_SCANCODE_LALT, true);
  host->wait(5);
  for (int k = 0; k < 2; ++k) first << int{pc::keyflags()} << " ";
  velnox_test::push_key(SDL_SCANCODE_LALT, false);
  const int64_t clock = pc::time();
  first << clock << " ";
  char line[40];
  first << pc::gets(line, sizeof line);

  pc::set_input_log(nullptr);
  EXPECT_TRUE(recorder.close());
  pc::set_host(nullptr);
  host->shutdown(0);
  host.reset();
  pc::reset_services();

  const std::string record = read_text(file);
  fs::remove(file);
  EXPECT_EQ(first.str(), "113 0 59 0 45 1 1 1 8 8 " + std::to_string(clock) + " ZD");
  EXPECT_EQ(record, kHeader + "key q\nkey f1\nkey alt-x\nhold rshift 3\nhold alt 2\ntime " +
                        std::to_string(clock) +
                        "\nkey Z\nkey X\nkey backspace\nkey D\nkey enter\n");

  velnox_test::Headless pc(record);
  std::string again;
  EXPECT_EQ(pc.run([&again] {
    std::ostringstream out;
    for (int k = 0; k < 5; ++k) out << pc::getch() << " ";
    for (int k = 0; k < 5; ++k) out << int{pc::keyflags()} << " ";
    out << pc::time() << " ";
    char typed[40];
    out << pc::gets(typed, sizeof typed);
    again = out.str();
  }),
            -1);
  EXPECT_EQ(again, first.str());
}

}  // namespace
