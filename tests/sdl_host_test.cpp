// The windowed host under SDL's dummy video and sound drivers: the window and
// what it shows, quitting, key codes, the window's own keys, the flag byte;
// SIGINT to the built program and to a run in a child process; no display.
// The host paces its waits on the machine's clock, so these run in real
// time: each waits on what it can see (the window's pixels, a pipe, the
// call a process sleeps in), with a deadline only as a failsafe.
#include "hosts/sdl/host_sdl.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/interrupt.h"
#include "game/flow.h"
#include "hosts/sdl/scaler.h"
#include "hosts/shared/run_ahead.h"
#include "hosts/shared/sleeper.h"
#include "hosts/shared/stop.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"
#include "tests/support/ending_host.h"
#include "tests/support/files.h"
#include "tests/support/sdl_events.h"
#include "tests/support/sdl_host.h"
#include "tests/support/watch.h"

namespace {

namespace fs = std::filesystem;
using velnox_test::push_key;
using velnox_test::push_tap;
using velnox_test::push_text;

class SdlHost : public ::testing::Test {
 protected:
  std::unique_ptr<pc::Host> host;
  SDL_Window* window = nullptr;

  void SetUp() override {
    velnox_test::use_dummy_drivers();
    host = velnox_test::start_sdl_host(pc::WindowConfig{});
    ASSERT_NE(host, nullptr);
    window = velnox_test::host_window();
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override { velnox_test::end_sdl_host(host); }

  void window_event(Uint8 what) { velnox_test::push_window_event(window, what); }

  void settle() { velnox_test::settle(*host); }
  // Every key code now in the keyboard buffer.
  std::vector<int> codes() { return velnox_test::typed_codes(*host); }

  // Keeps the host's waits going until the window shows what `seen` looks
  // for: the host presents a change at a display refresh once the game's
  // time has reached it, which a loaded machine may put off by several.
  bool shows(const std::function<bool()>& seen) {
    return velnox_test::eventually([&] {
      host->wait(10);
      return seen();
    });
  }

  // Counts window pixels of this colour (the dummy driver keeps a framebuffer).
  int window_pixels(uint8_t r, uint8_t g, uint8_t b) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr) return -1;
    const Uint32 want = SDL_MapRGB(s->format, r, g, b);
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) n += (row[x] & 0xFFFFFF) == (want & 0xFFFFFF);
    }
    return n;
  }
};

TEST_F(SdlHost, OpensAFourByThreeWindowShowingTheTextScreen) {
  EXPECT_STREQ(SDL_GetWindowTitle(window), "VELNOX");
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w * 3, h * 4);
  EXPECT_GE(w, 320);

  pc::printf("Aperte qualquer tecla");
  int grey = 0;
  EXPECT_TRUE(shows([&] { return (grey = window_pixels(0xAA, 0xAA, 0xAA)) > 100; }))
      << "light grey text: " << grey << " pixels";

  // Graphics open: the 320 x 200 screen in its own colours replaces the text.
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  gfx::setfillstyle(1, 2);
  gfx::bar(0, 0, 159, 99);
  const uint8_t* red = gfx::kPalette[2];
  int reds = 0;
  // A quarter of the frame, which fills the window, and no text left.
  EXPECT_TRUE(shows([&] {
    grey = window_pixels(0xAA, 0xAA, 0xAA);
    reds = window_pixels(red[0], red[1], red[2]);
    return grey == 0 && std::abs(reds - w * h / 4) <= w * h / 100;
  })) << grey
      << " grey pixels, " << reds << " red of " << w * h;
}

TEST_F(SdlHost, QuitEndsTheRunWithStatusZeroFromAnyWait) {
  // The window closed, then a quit event (SIGINT comes as one too) during a
  // wait and while a key is wanted.
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where);
    if (where == 0) {
      window_event(SDL_WINDOWEVENT_CLOSE);
    } else {
      velnox_test::push_quit();
    }
    try {
      if (where == 2) {
        pc::getch();  // blocked on an empty keyboard buffer
      } else {
        host->wait(20);
        host->flags();  // the events are read by then, even when the run is behind
      }
      ADD_FAILURE() << "the run went on";
    } catch (const pc::ExitRequest& request) {
      EXPECT_EQ(request.status, 0);
    }
  }
}

TEST_F(SdlHost, StopRequestEndsTheRunWithStatusZeroFromAnyWait) {
  // Set before a wait, before a key wait, and from elsewhere (as a signal
  // handler would) while a key is being waited for.
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where);
    std::thread later;
    if (where < 2) {
      pc::request_stop();
    } else {
      // Once the test's thread sleeps in the key wait.
      later = std::thread([] {
        EXPECT_TRUE(
            velnox_test::eventually([] { return velnox_test::asleep_waiting(::getpid()); }));
        pc::request_stop();
      });
    }
    try {
      if (where == 0) {
        host->wait(5);
      } else {
        pc::getch();
      }
      ADD_FAILURE() << "the run went on";
    } catch (const pc::ExitRequest& request) {
      EXPECT_EQ(request.status, 0);
    }
    if (later.joinable()) later.join();
    pc::clear_stop();
  }
}

// The game runs ahead of real time between input reads; every read of the
// flags, a key or the clock comes only once real time has caught up with the
// game's, and the game's clock keeps the waits' exact sum. (Unless the
// machine stalls the test for longer than the host makes up: that stall is
// forgotten, as any is, and the clock jumps ahead to real time.)
TEST_F(SdlHost, InputIsReadOnlyOnceRealTimeHasCaughtUpWithTheGame) {
  pc::keyflags();
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    const int64_t game_before = host->now_ms();
    for (int k = 0; k < 12; ++k) pc::delay(1);  // less than a refresh: no sleep needed
    const int64_t moved = host->now_ms() - game_before;
    // The game's clock and the monotonic clock are on one scale: never more
    // than the stall limit behind real time, no wait can have found a stall.
    if (pc::monotonic_ns() - game_before * 1'000'000 <= pc::RunAhead::kMaxLagNs) {
      EXPECT_EQ(moved, 12);
    } else {
      EXPECT_GE(moved, 12) << "stalled: the clock jumps ahead, never back";
    }
    if (read == 0) pc::keyflags();
    if (read == 1) pc::time();
    if (read == 2) {
      pc::keyboard_push('a', 0x1E);
      EXPECT_EQ(pc::getch(), 'a');
    }
    // The game's clock is on the monotonic clock's scale.
    EXPECT_GE(pc::monotonic_ns() / 1'000'000, host->now_ms()) << "read before its time";
  }
}

// --scale larger than the desktop (the dummy driver's is 1024 x 768): the
// largest scale that fits, said in one line.
TEST(SdlHostScale, TooLargeAScaleTakesTheLargestThatFitsAndSaysSo) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Case {
    int scale;
    bool square;
    int w, h;
    const char* said;  // the start of the line, or "" for none
  };
  const Case cases[] = {
      {3, false, 960, 720, ""},
      {4, false, 960, 720,
       "velnox: --scale 4 makes a 1280 x 960 window, larger than the desktop's "
       "1024 x 768; using --scale 3\n"},
      {16, true, 960, 600, "velnox: --scale 16 makes a 5120 x 3200 window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    pc::WindowConfig config;
    config.scale = c.scale;
    config.square_pixels = c.square;
    config.mute = true;
    ::testing::internal::CaptureStderr();
    std::unique_ptr<pc::Host> host = pc::make_sdl_host(config);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(host, nullptr);
    SDL_Window* window = velnox_test::host_window();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(err.rfind(c.said, 0), 0U) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), *c.said != '\0' ? 1 : 0) << err;
    host->shutdown(0);
  }
}

struct KeyCase {
  const char* what;
  std::vector<SDL_Scancode> held;  // pressed first, let go after
  SDL_Scancode code;
  const char* typed;  // the text the key gives, or null
  std::vector<int> expected;
};

TEST_F(SdlHost, KeysGiveThePcCodes) {
  const std::vector<KeyCase> cases = {
      {"letter", {}, SDL_SCANCODE_A, "a", {'a'}},
      {"shifted letter", {SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_A, "A", {'A'}},
      {"digit", {}, SDL_SCANCODE_1, "1", {'1'}},
      {"space", {}, SDL_SCANCODE_SPACE, " ", {' '}},
      {"enter", {}, SDL_SCANCODE_RETURN, nullptr, {13}},
      {"keypad enter", {}, SDL_SCANCODE_KP_ENTER, nullptr, {13}},
      {"escape", {}, SDL_SCANCODE_ESCAPE, nullptr, {27}},
      {"backspace", {}, SDL_SCANCODE_BACKSPACE, nullptr, {8}},
      {"tab", {}, SDL_SCANCODE_TAB, nullptr, {9}},
      {"up", {}, SDL_SCANCODE_UP, nullptr, {0, 72}},
      {"left", {}, SDL_SCANCODE_LEFT, nullptr, {0, 75}},
      {"page down", {}, SDL_SCANCODE_PAGEDOWN, nullptr, {0, 81}},
      {"delete", {}, SDL_SCANCODE_DELETE, nullptr, {0, 83}},
      {"F1", {}, SDL_SCANCODE_F1, nullptr, {0, 59}},
      {"F8", {}, SDL_SCANCODE_F8, nullptr, {0, 66}},
      {"ctrl-c", {SDL_SCANCODE_LCTRL}, SDL_SCANCODE_C, nullptr, {3}},
      {"ctrl-c, right ctrl", {SDL_SCANCODE_RCTRL}, SDL_SCANCODE_C, nullptr, {3}},
      {"ctrl-2", {SDL_SCANCODE_LCTRL}, SDL_SCANCODE_2, nullptr, {0, 3}},
      {"alt-x", {SDL_SCANCODE_LALT}, SDL_SCANCODE_X, "x", {0, 45}},
      {"non-ASCII text", {}, SDL_SCANCODE_SEMICOLON, "\xc3\xa7", {}},
      {"shift alone", {}, SDL_SCANCODE_LSHIFT, nullptr, {}},
      {"ctrl alone", {}, SDL_SCANCODE_RCTRL, nullptr, {}},
      {"alt alone", {}, SDL_SCANCODE_LALT, nullptr, {}},
      {"caps lock", {}, SDL_SCANCODE_CAPSLOCK, nullptr, {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (SDL_Scancode h : c.held) push_key(h, true);
    push_key(c.code, true);
    if (c.typed != nullptr) push_text(c.typed);
    push_key(c.code, false);
    for (SDL_Scancode h : c.held) push_key(h, false);
    EXPECT_EQ(codes(), c.expected);
  }
}

TEST_F(SdlHost, WindowKeysNeverReachTheGame) {
  // The screenshots go to the current folder.
  velnox_test::Scratch scratch;
  const fs::path dir = scratch.work();

  push_tap(SDL_SCANCODE_F11);
  settle();
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);
  push_key(SDL_SCANCODE_RALT, true);
  push_tap(SDL_SCANCODE_RETURN);
  push_key(SDL_SCANCODE_RALT, false);
  settle();
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);

  pc::printf("texto");
  push_tap(SDL_SCANCODE_F12);  // text screen
  settle();
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  push_tap(SDL_SCANCODE_F12);  // graphics screen
  const std::vector<int> got = codes();
  EXPECT_TRUE(fs::exists(dir / "velnox-001.png"));
  EXPECT_TRUE(fs::exists(dir / "velnox-002.png"));
  EXPECT_EQ(got, std::vector<int>{});
}

TEST_F(SdlHost, FlagsComeFromTheHeldKeysAndAllGoOnFocusLoss) {
  struct Step {
    SDL_Scancode code;
    bool down;
    uint8_t flags;  // after the step
  };
  const std::vector<Step> steps = {
      {SDL_SCANCODE_RSHIFT, true, 0x01},   {SDL_SCANCODE_LSHIFT, true, 0x03},
      {SDL_SCANCODE_RSHIFT, false, 0x02},  // both held, one let go
      {SDL_SCANCODE_LCTRL, true, 0x06},    {SDL_SCANCODE_RCTRL, true, 0x06},
      {SDL_SCANCODE_LCTRL, false, 0x06},  // the other CTRL still held
      {SDL_SCANCODE_RCTRL, false, 0x02},   {SDL_SCANCODE_LALT, true, 0x0A},
      {SDL_SCANCODE_RALT, true, 0x0A},     {SDL_SCANCODE_LALT, false, 0x0A},
      {SDL_SCANCODE_CAPSLOCK, true, 0x0A},
  };
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    push_key(steps[k].code, steps[k].down);
    settle();
    EXPECT_EQ(host->flags(), steps[k].flags);
  }
  // The focus lost pauses; with the focus back a key goes on, and is not the
  // game's.
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  push_key(SDL_SCANCODE_X, true);
  push_text("x");
  push_key(SDL_SCANCODE_X, false);
  settle();
  EXPECT_EQ(host->flags(), 0);
  EXPECT_EQ(codes(), std::vector<int>{});
}

TEST(ViewLayout, FrameKeepsTheAspectWithBlackBorders) {
  struct Case {
    int out_w, out_h, src_w, src_h;
    bool square;
    pc::ViewLayout want;
  };
  const Case cases[] = {
      {960, 720, 320, 200, false, {0, 0, 960, 720, 960, 600}},
      {1280, 720, 320, 200, false, {160, 0, 960, 720, 960, 600}},
      {960, 1000, 320, 200, false, {0, 140, 960, 720, 960, 600}},
      {1600, 1200, 320, 200, false, {0, 0, 1600, 1200, 1600, 1200}},
      {960, 600, 320, 200, true, {0, 0, 960, 600, 960, 600}},
      {1000, 600, 320, 200, true, {20, 0, 960, 600, 960, 600}},
      {1280, 960, 640, 200, false, {0, 0, 1280, 960, 1280, 800}},
      {200, 150, 320, 200, false, {0, 0, 200, 150, 320, 200}},
  };
  for (const Case& c : cases) {
    const pc::ViewLayout v = pc::layout_view(c.out_w, c.out_h, c.src_w, c.src_h, c.square);
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
    EXPECT_EQ(v.frame_x, c.want.frame_x);
    EXPECT_EQ(v.frame_y, c.want.frame_y);
    EXPECT_EQ(v.frame_w, c.want.frame_w);
    EXPECT_EQ(v.frame_h, c.want.frame_h);
    EXPECT_EQ(v.crisp_w, c.want.crisp_w);
    EXPECT_EQ(v.crisp_h, c.want.crisp_h);
  }
}

class ScalerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kPal[4] = {0xFF000000U, 0xFF55FF55U, 0xFFFF5555U, 0xFFFFFF55U};
  std::vector<uint8_t> src = std::vector<uint8_t>(320 * 200);
  void SetUp() override {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x)
        src[static_cast<std::size_t>(y * 320 + x)] = static_cast<uint8_t>((x * 7 + y * 3) % 4);
    }
  }
};

TEST_F(ScalerTest, WholeMultiplesAreNearestNeighbour) {
  pc::Scaler s;
  s.configure(960, 600, 320, 200, true);
  std::vector<uint32_t> out(960 * 600);
  s.draw(src.data(), kPal, out.data(), 960, 0, 0, 319, 199);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 960; ++x) {
      ASSERT_EQ(out[static_cast<std::size_t>(y * 960 + x)],
                kPal[src[static_cast<std::size_t>(y / 3 * 320 + x / 3)]])
          << x << "," << y;
    }
  }
}

TEST_F(ScalerTest, SmoothStepOnlyBlendsNeighboursAcrossPixelEdges) {
  // 4:3 in 960 x 720: columns stay whole (3 each); rows are scaled 3x and
  // then by 1.2, so an output row is a source row or a blend of two
  // neighbouring rows.
  pc::Scaler s;
  s.configure(960, 720, 320, 200, false);
  std::vector<uint32_t> out(960 * 720);
  const pc::PixelRect all = s.draw(src.data(), kPal, out.data(), 960, 0, 0, 319, 199);
  EXPECT_EQ(all.w, 960);
  EXPECT_EQ(all.h, 720);
  int pure_rows = 0;
  for (int y = 0; y < 720; ++y) {
    bool pure = true;
    for (int x = 0; x < 960; ++x) {
      const uint32_t p = out[static_cast<std::size_t>(y * 960 + x)];
      const int sy = y * 200 / 720;
      const uint32_t here = kPal[src[static_cast<std::size_t>(sy * 320 + x / 3)]];
      if (p != here) pure = false;
    }
    pure_rows += pure;
  }
  EXPECT_GT(pure_rows, 720 * 2 / 3) << "most rows are crisp";

  // A small change draws only its own neighbourhood.
  std::vector<uint32_t> blank(960 * 720, 0);
  const pc::PixelRect r = s.draw(src.data(), kPal, blank.data(), 960, 100, 50, 101, 51);
  EXPECT_LE(r.w, 3 * 2 + 2);
  EXPECT_LE(r.h, 4 * 2 + 2);
  EXPECT_NEAR(r.x, 300, 2);
  EXPECT_NEAR(r.y, 180, 2);
  int touched = 0;
  for (uint32_t p : blank) touched += p != 0;
  EXPECT_EQ(touched, r.w * r.h);
}

// ---- SIGINT and no display, in processes of their own ---------------------

// Waits for the child to end; kills it at the failsafe.
int end_of(pid_t child) {
  int status = 0;
  if (velnox_test::eventually([&] { return waitpid(child, &status, WNOHANG) == child; })) {
    return status;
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
  // Sent once the program waits for its first key: its handler in place and
  // asleep in the key wait (nothing before it sleeps).
  EXPECT_TRUE(velnox_test::eventually([child] {
    return velnox_test::catches(child, SIGINT) && velnox_test::asleep_waiting(child);
  })) << "the window host never waited for the first key with SIGINT taken over";
  kill(child, SIGINT);
  const int status = end_of(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The window host, and once the intro is beeping (graphics open, the
// speaker's beeps under way) one byte down a pipe.
class TellsWhenBeeping final : public pc::Host {
 public:
  TellsWhenBeeping(pc::Host& host, int fd) : host_(host), fd_(fd) {}
  int64_t now_ms() override { return host_.now_ms(); }
  void wait(unsigned ms) override {
    host_.wait(ms);
    if (!told_ && gfx::graphics_open() && pc::sound_calls() > 100) told_ = write(fd_, "b", 1) == 1;
  }
  void wait_for_key() override { host_.wait_for_key(); }
  uint8_t flags() override { return host_.flags(); }
  int64_t clock_seconds() override { return host_.clock_seconds(); }
  void speaker(unsigned hz) override { host_.speaker(hz); }
  void before_key_read() override { host_.before_key_read(); }
  void console_output(std::string_view text) override { host_.console_output(text); }
  void shutdown(int status) override { host_.shutdown(status); }

 private:
  pc::Host& host_;
  int fd_;
  bool told_ = false;
};

TEST(WindowHost, SigintWhileTheIntroBeepsEndsTheRunWithStatusZero) {
  velnox_test::InBuildFolder here;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    signal(SIGINT, SIG_DFL);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    velnox_test::fresh_start();
    pc::WindowConfig options;
    options.mute = true;
    std::unique_ptr<pc::Host> window = pc::make_sdl_host(options);
    if (!window) _exit(90);
    TellsWhenBeeping host(*window, report[1]);
    pc::catch_stop_signals();  // as the program does: the host leaves signals alone
    pc::set_host(&host);
    // The loading's key, then the run goes on into the intro (its beams
    // take some 14 s of real time).
    pc::keyboard_push(' ', 0x39);
    int status = -1;
    try {
      velnox::main();  // never returns: the run ends through pc::exit
    } catch (const pc::ExitRequest& request) {
      status = request.status;
    }
    // Where the run was: graphics open, and the speaker's beeps so far.
    const char where[2] = {gfx::graphics_open() ? 'g' : 't', pc::sound_calls() > 100 ? 'b' : '-'};
    host.shutdown(status);
    pc::set_host(nullptr);
    if (write(report[1], where, sizeof where) != sizeof where) _exit(91);
    _exit(status);
  }
  close(report[1]);
  char beeping = '?';
  EXPECT_TRUE(velnox_test::readable(report[0]) && read(report[0], &beeping, 1) == 1 &&
              beeping == 'b')
      << "the intro never beeped";
  kill(child, SIGINT);
  const int status = end_of(child);
  char where[2] = {'?', '?'};
  const ssize_t got = read(report[0], where, sizeof where);
  close(report[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(got, 2);
  EXPECT_EQ(where[0], 'g') << "the intro had begun";
  EXPECT_EQ(where[1], 'b') << "its beams were beeping";
}

// No display: SDL would fall back on a driver that shows nothing and the
// program would wait for a key forever. Unless such a driver is asked for by
// SDL_VIDEODRIVER, the program says so and ends with status 1.
struct NoDisplay {
  const char* name;
  const char* env;  // run under `env` with these changes
};

class WindowHostWithoutADisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(WindowHostWithoutADisplay, EndsWithStatusOneAndSaysTryHeadless) {
  velnox_test::Scratch scratch;
  const std::string err_file = (scratch.work() / "err.txt").string();
  // `timeout` is the failsafe against a program that waits for a key.
  const std::string command =
      std::string("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + GetParam().env +
      " timeout -s KILL 60 '" VELNOX_PROGRAM "' --mute </dev/null >/dev/null 2>" + err_file;
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1) << "137: it waited for a key on an invisible window";
  // One line of ours, nothing from the libraries SDL tried.
  const std::string err = velnox_test::read_text(err_file);
  EXPECT_EQ(err.rfind("velnox: no display: ", 0), 0U) << err;
  EXPECT_NE(err.find("try --headless\n"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowHostWithoutADisplay,
    ::testing::Values(NoDisplay{"NoDisplayVariable", "-u DISPLAY"},
                      NoDisplay{"DisplayWithNoServer", "DISPLAY=:97"},
                      NoDisplay{"EmptyDriverVariable", "-u DISPLAY SDL_VIDEODRIVER="}),
    [](const ::testing::TestParamInfo<NoDisplay>& p) { return std::string(p.param.name); });

TEST(WindowHost, AnInvisibleDriverAskedForByNameIsTaken) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::WindowConfig config;
  config.mute = true;
  std::unique_ptr<pc::Host> host = pc::make_sdl_host(config);
  EXPECT_NE(host, nullptr);
  if (host) host->shutdown(0);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
