// The windowed host under SDL's dummy video and sound drivers: the window and
// what it shows, quitting, key codes, the window's own keys, the flag byte.
#include "hosts/sdl/host_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/sdl/scaler.h"
#include "hosts/shared/sleeper.h"
#include "hosts/shared/stop.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "tests/support/sdl_events.h"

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
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    gfx::closegraph();
    pc::reset_services();
    host = pc::make_sdl_host(pc::WindowConfig{});
    ASSERT_NE(host, nullptr);
    pc::set_host(host.get());
    for (Uint32 id = 1; id < 64 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override {
    pc::set_host(nullptr);
    if (host) host->shutdown(0);
    host.reset();
    gfx::closegraph();
    pc::reset_services();
  }

  void window_event(Uint8 what) { velnox_test::push_window_event(window, what); }

  // A wait long enough for the host to take in the events.
  // (Longer than the host may run ahead of real time, so that it sleeps; the
  // flag read after it reads the events even when the run is behind.)
  void settle() {
    host->wait(20);
    host->flags();
  }

  // Every key code now in the keyboard buffer.
  std::vector<int> codes() {
    settle();
    std::vector<int> got;
    // An end marker typed after the keys under test: codes up to it are theirs.
    push_text("~");
    settle();
    for (int c = pc::getch(); c != '~'; c = pc::getch()) got.push_back(c);
    return got;
  }

  // Counts window pixels of this colour (the dummy driver keeps a framebuffer).
  int window_pixels(uint8_t r, uint8_t g, uint8_t b) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr) return -1;
    const Uint32 want = SDL_MapRGB(s->format, r, g, b);
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) +
                                                         y * s->pitch);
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
  host->wait(20);
  EXPECT_GT(window_pixels(0xAA, 0xAA, 0xAA), 100) << "light grey text";

  // Graphics open: the 320 x 200 screen in its own colours replaces the text.
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  gfx::setfillstyle(1, 2);
  gfx::bar(0, 0, 159, 99);
  host->wait(40);
  const uint8_t* red = gfx::kPalette[2];
  EXPECT_EQ(window_pixels(0xAA, 0xAA, 0xAA), 0);
  // A quarter of the frame, which fills the window.
  EXPECT_NEAR(window_pixels(red[0], red[1], red[2]), w * h / 4, w * h / 100);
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
      later = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
// game's, and the game's clock keeps the waits' exact sum.
TEST_F(SdlHost, InputIsReadOnlyOnceRealTimeHasCaughtUpWithTheGame) {
  pc::keyflags();
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    const int64_t game_before = host->now_ms();
    for (int k = 0; k < 12; ++k) pc::delay(1);  // less than a refresh: no sleep needed
    EXPECT_EQ(host->now_ms() - game_before, 12);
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
      {4, false, 960, 720, "velnox: --scale 4 makes a 1280 x 960 window, larger than the desktop's "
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
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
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
  const fs::path dir = fs::temp_directory_path() / ("velnox-sdl-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path before = fs::current_path();
  fs::current_path(dir);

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

  fs::current_path(before);
  fs::remove_all(dir);
  EXPECT_EQ(got, std::vector<int>{});
}

TEST_F(SdlHost, FlagsComeFromTheHeldKeysAndAllGoOnFocusLoss) {
  struct Step {
    SDL_Scancode code;
    bool down;
    uint8_t flags;  // after the step
  };
  const std::vector<Step> steps = {
      {SDL_SCANCODE_RSHIFT, true, 0x01},  {SDL_SCANCODE_LSHIFT, true, 0x03},
      {SDL_SCANCODE_RSHIFT, false, 0x02},  // both held, one let go
      {SDL_SCANCODE_LCTRL, true, 0x06},   {SDL_SCANCODE_RCTRL, true, 0x06},
      {SDL_SCANCODE_LCTRL, false, 0x06},  // the other CTRL still held
      {SDL_SCANCODE_RCTRL, false, 0x02},  {SDL_SCANCODE_LALT, true, 0x0A},
      {SDL_SCANCODE_RALT, true, 0x0A},    {SDL_SCANCODE_LALT, false, 0x0A},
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
      for (int x = 0; x < 320; ++x) src[static_cast<std::size_t>(y * 320 + x)] = static_cast<uint8_t>((x * 7 + y * 3) % 4);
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
      ASSERT_EQ(out[static_cast<std::size_t>(y * 960 + x)], kPal[src[static_cast<std::size_t>(y / 3 * 320 + x / 3)]]) << x << "," << y;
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

}  // namespace
