// The window host's pause under SDL's dummy drivers: the keys that pause
// where they should and the key that goes on, the focus lost, the paused
// picture (never in a shot), the game's tempo after a pause, a record made
// across pauses, the keys bound to the game's actions, and the window's own
// volume and fullscreen keys as settings the front end is told of. Real
// time: the window host paces its waits and its pause on the machine's clock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/recorder.h"
#include "game/flow.h"
#include "game/state.h"
#include "game/trace.h"
#include "hosts/sdl/host_sdl.h"
#include "hosts/shared/png.h"
#include "hosts/shared/sleeper.h"
#include "hosts/shared/stop.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/input_log.h"
#include "platform/pc/pc.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/sdl_events.h"
#include "tests/support/sdl_host.h"

namespace {

namespace fs = std::filesystem;
using velnox_test::push_key;
using velnox_test::push_tap;
using velnox_test::push_text;

// A key pressed and let go, with the text it types (if any) between.
void type(SDL_Scancode code, const char* text) {
  push_key(code, true);
  if (text != nullptr) push_text(text);
  push_key(code, false);
}

class WindowPause : public ::testing::Test {
 protected:
  pc::WindowConfig config;
  std::unique_ptr<pc::Host> host;
  SDL_Window* window = nullptr;
  int pauses = 0;
  int resumes = 0;
  // Run once the paused picture is shown; by default a key that goes on.
  std::function<void()> while_paused = [] { type(SDL_SCANCODE_X, "x"); };
  std::function<void()> on_resume;
  std::vector<pc::WindowConfig> changes;

  void SetUp() override {
    velnox_test::use_dummy_drivers();
    // A failsafe: a pause that never ends fails the test instead of holding it.
    watchdog_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
        pc::request_stop();
      }
    });
  }

  void TearDown() override {
    pc::set_input_log(nullptr);
    velnox_test::end_sdl_host(host);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watchdog_.join();
    EXPECT_FALSE(pc::stop_requested()) << "a pause did not end";
    pc::clear_stop();
  }

  void open() {
    config.paused = [this](bool paused) {
      if (paused) {
        ++pauses;
        if (while_paused) while_paused();
      } else {
        ++resumes;
        if (on_resume) on_resume();
      }
    };
    config.changed = [this](const pc::WindowConfig& now) { changes.push_back(now); };
    host = velnox_test::start_sdl_host(config);
    ASSERT_NE(host, nullptr);
    window = velnox_test::host_window();
    ASSERT_NE(window, nullptr);
  }

  void settle() { velnox_test::settle(*host); }
  // Every key code now in the keyboard buffer.
  std::vector<int> codes() { return velnox_test::typed_codes(*host); }

  int window_pixels(uint8_t r, uint8_t g, uint8_t b) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr) return -1;
    const Uint32 want = SDL_MapRGB(s->format, r, g, b) & 0xFFFFFF;
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) n += (row[x] & 0xFFFFFF) == want;
    }
    return n;
  }

 private:
  std::thread watchdog_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
};

// Where the game is when the key comes: in play (it reads the flags), at a
// key wait, or in the intro (only waits, no input read).
enum class Where { kPlay, kKeyWait, kIntro };

struct PauseCase {
  const char* name;
  Where where;
  SDL_Scancode key;
  const char* text;
  const char* pause_binding;  // key-pause's keys, or null for the default
  int pauses;
  std::vector<int> codes;  // the game's keys after it
};

class PauseKeys : public WindowPause, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseKeys, PauseWhereTheyShouldAndTheKeyThatGoesOnIsNotTheGames) {
  const PauseCase& c = GetParam();
  std::string error;
  if (c.pause_binding != nullptr) {
    ASSERT_TRUE(config.bindings.set(pc::Action::kPause, c.pause_binding, error)) << error;
  }
  // After the key that goes on, one more for a key wait to take.
  while_paused = [] {
    type(SDL_SCANCODE_X, "x");
    type(SDL_SCANCODE_K, "k");
  };
  open();
  std::vector<int> got;
  switch (c.where) {
    case Where::kPlay:
      host->flags();
      type(c.key, c.text);
      got = codes();
      break;
    case Where::kKeyWait:
      type(c.key, c.text);
      got.push_back(pc::getch());
      break;
    case Where::kIntro:
      type(c.key, c.text);
      for (int k = 0; k < 3; ++k) host->wait(30);
      got = codes();
      break;
  }
  EXPECT_EQ(pauses, c.pauses);
  EXPECT_EQ(resumes, c.pauses);
  if (c.pauses > 0 && c.where != Where::kKeyWait) {
    std::erase(got, 'k');  // given to the game after the pause
  }
  EXPECT_EQ(got, c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PauseKeys,
    ::testing::Values(
        PauseCase{"PauseKeyInPlay", Where::kPlay, SDL_SCANCODE_PAUSE, nullptr, nullptr, 1, {}},
        PauseCase{"PInPlay", Where::kPlay, SDL_SCANCODE_P, "p", nullptr, 1, {}},
        PauseCase{
            "PauseKeyAtAKeyWait", Where::kKeyWait, SDL_SCANCODE_PAUSE, nullptr, nullptr, 1, {'k'}},
        PauseCase{"PAtAKeyWaitIsTheGames", Where::kKeyWait, SDL_SCANCODE_P, "p", nullptr, 0, {'p'}},
        PauseCase{"PauseKeyInTheIntro", Where::kIntro, SDL_SCANCODE_PAUSE, nullptr, nullptr, 1, {}},
        PauseCase{"PInTheIntroIsTheGames", Where::kIntro, SDL_SCANCODE_P, "p", nullptr, 0, {'p'}},
        PauseCase{"ReboundPauseKeyInPlay", Where::kPlay, SDL_SCANCODE_TAB, nullptr, "tab", 1, {}},
        PauseCase{"PInPlayOnceRebound", Where::kPlay, SDL_SCANCODE_P, "p", "tab", 0, {'p'}}),
    [](const ::testing::TestParamInfo<PauseCase>& p) { return std::string(p.param.name); });

// The window losing the focus or minimised pauses at once; a key pressed
// before the focus is back does not go on, the next one after it does.
TEST_F(WindowPause, FocusLostOrMinimisedPausesUntilAKeyWithTheFocusBack) {
  struct Case {
    const char* what;
    Uint8 away;
  };
  const Case cases[] = {{"focus lost", SDL_WINDOWEVENT_FOCUS_LOST},
                        {"minimised", SDL_WINDOWEVENT_MINIMIZED}};
  while_paused = nullptr;
  int keys_left = -1;
  on_resume = [&keys_left] {
    keys_left = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = pauses;
    host->flags();
    velnox_test::push_window_event(window, c.away);
    type(SDL_SCANCODE_A, "a");  // a key elsewhere
    velnox_test::push_window_event(window, SDL_WINDOWEVENT_RESTORED);
    velnox_test::push_window_event(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    type(SDL_SCANCODE_X, "x");
    EXPECT_EQ(codes(), std::vector<int>{});
    EXPECT_EQ(pauses, before + 1);
    EXPECT_EQ(keys_left, 0) << "the pause went on before the focus came back";
  }
}

// Paused, the window shows the picture dimmed under "PAUSA"; a shot taken
// then (F12) holds the game's screen alone, and the picture comes back whole.
TEST_F(WindowPause, PausedPictureIsDimmedAndNeverInAShot) {
  velnox_test::Scratch scratch;
  config.mute = true;
  const uint8_t* colour = gfx::kPalette[3];
  int whole = 0, lit_while_paused = -1, white_while_paused = -1;
  open();
  while_paused = [&] {
    lit_while_paused = window_pixels(colour[0], colour[1], colour[2]);
    white_while_paused = window_pixels(0xFF, 0xFF, 0xFF);
    push_tap(SDL_SCANCODE_F12);
    type(SDL_SCANCODE_X, "x");
  };
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  gfx::setfillstyle(1, 3);
  gfx::bar(0, 0, gfx::kWidth - 1, gfx::kHeight - 1);
  settle();
  settle();
  whole = window_pixels(colour[0], colour[1], colour[2]);
  ASSERT_GT(whole, 1000);
  push_tap(SDL_SCANCODE_PAUSE);
  settle();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(lit_while_paused, 0) << "dimmed";
  EXPECT_GT(white_while_paused, 100) << "the label";
  settle();
  settle();
  EXPECT_EQ(window_pixels(colour[0], colour[1], colour[2]), whole) << "the picture comes back";
  ASSERT_TRUE(pc::save_shown_screen("game.png"));
  const velnox_test::Bytes shot = velnox_test::read_bytes("velnox-001.png");
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(shot, velnox_test::read_bytes("game.png")) << "the shot is the game's screen alone";
}

// After a pause the game's waits last as long as before it: the game clock
// moved by the pause, so there is nothing to make up by running on without
// sleeping (a pause under the stall limit would otherwise be made up).
TEST_F(WindowPause, WaitsAfterAPauseLastAsLongAsBefore) {
  config.mute = true;
  while_paused = [] {
    // The pause's length: the player away for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    type(SDL_SCANCODE_X, "x");
  };
  open();
  host->flags();
  for (int k = 0; k < 5; ++k) host->wait(10);
  push_tap(SDL_SCANCODE_PAUSE);
  settle();
  ASSERT_EQ(pauses, 1);
  // How far the game clock is behind real time now: a late wake under load
  // leaves it a few milliseconds behind (the waits make that up, as they
  // should); a pause it did not move by would leave it the pause behind.
  const int64_t start = pc::monotonic_ns();
  const int64_t behind = start - host->now_ms() * 1'000'000;
  EXPECT_LT(behind, 40'000'000) << "the game clock did not move by the pause";
  for (int k = 0; k < 10; ++k) {
    host->wait(10);
    host->flags();
  }
  EXPECT_GE(pc::monotonic_ns() - start + behind, 100'000'000) << "the waits end before their time";
}

// A record made across pauses (the Pause key, P in play, the focus lost)
// holds no trace of them and plays again headless to the same input.
TEST_F(WindowPause, ARecordMadeAcrossPausesPlaysAgainHeadless) {
  const fs::path file = fs::path(::testing::TempDir()) /
                        ("velnox_pause_record_" + std::to_string(::getpid()) + ".txt");
  config.mute = true;
  open();
  pc::Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(file.string(), error)) << error;
  pc::set_input_log(&recorder);

  std::ostringstream first;
  type(SDL_SCANCODE_S, "s");
  first << pc::getch() << " ";
  push_key(SDL_SCANCODE_RSHIFT, true);
  settle();
  for (int k = 0; k < 3; ++k) first << int{pc::keyflags()} << " ";
  type(SDL_SCANCODE_P, "p");
  settle();
  for (int k = 0; k < 2; ++k) first << int{pc::keyflags()} << " ";
  push_key(SDL_SCANCODE_RSHIFT, false);
  push_tap(SDL_SCANCODE_PAUSE);
  settle();
  first << int{pc::keyflags()} << " ";
  velnox_test::push_window_event(window, SDL_WINDOWEVENT_FOCUS_LOST);
  velnox_test::push_window_event(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  settle();
  type(SDL_SCANCODE_N, "n");
  first << pc::getch();
  pc::set_input_log(nullptr);
  EXPECT_TRUE(recorder.close());
  EXPECT_EQ(pauses, 3);

  const std::string record = velnox_test::read_text(file);
  fs::remove(file);
  EXPECT_EQ(record.find("key p"), std::string::npos) << record;
  EXPECT_EQ(record.find("key x"), std::string::npos) << record;

  pc::set_host(nullptr);
  EXPECT_EQ(velnox_test::replayed_keys(record, 6), first.str());
}

// A whole game's start played in the window with pauses in it (the Pause
// key, P, the focus lost): the record holds none of them, and played again
// headless it gives the same frames, state for state.
std::vector<std::string> frames;
int frames_seen = 0;
SDL_Window* game_window = nullptr;

void play_with_pauses() {
  frames.push_back(velnox::trace_line());
  switch (++frames_seen) {
    case 5:
      push_key(SDL_SCANCODE_RSHIFT, true);
      break;
    case 15:
      push_tap(SDL_SCANCODE_PAUSE);
      break;
    case 25:
      push_key(SDL_SCANCODE_RSHIFT, false);
      push_key(SDL_SCANCODE_LALT, true);
      break;
    case 30:
      type(SDL_SCANCODE_P, "p");
      break;
    case 40:
      velnox_test::push_window_event(game_window, SDL_WINDOWEVENT_FOCUS_LOST);
      velnox_test::push_window_event(game_window, SDL_WINDOWEVENT_FOCUS_GAINED);
      break;
    case 50:
      push_key(SDL_SCANCODE_LALT, false);
      push_key(SDL_SCANCODE_LSHIFT, true);
      break;
    case 70:
      velnox_test::push_quit();
      break;
    default:
      break;
  }
}

void trace_frames() { frames.push_back(velnox::trace_line()); }

TEST_F(WindowPause, AGameRecordedAcrossPausesGivesTheSameFramesHeadless) {
  const fs::path file =
      fs::path(::testing::TempDir()) / ("velnox_pause_game_" + std::to_string(::getpid()) + ".txt");
  velnox_test::InBuildFolder in_build;  // VELNOX.BMP
  config.mute = true;
  open();
  velnox::reset_state();
  game_window = window;
  pc::Recorder recorder;
  recorder.set_skip_intro(true);
  std::string error;
  ASSERT_TRUE(recorder.open(file.string(), error)) << error;
  pc::set_input_log(&recorder);
  // Typed ahead: the loading's key, the values, speed 1, difficulty 1, the
  // instructions; the menus take only the keys they know.
  for (int k = 0; k < 3; ++k) type(SDL_SCANCODE_SPACE, " ");
  type(SDL_SCANCODE_1, "1");
  type(SDL_SCANCODE_SPACE, " ");
  type(SDL_SCANCODE_1, "1");
  for (int k = 0; k < 3; ++k) type(SDL_SCANCODE_SPACE, " ");
  velnox::skip_intro = true;
  frames.clear();
  frames_seen = 0;
  velnox::after_frame = play_with_pauses;
  int status = -1;
  try {
    velnox::main();
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  velnox::after_frame = nullptr;
  pc::set_input_log(nullptr);
  EXPECT_TRUE(recorder.close());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pauses, 3);
  ASSERT_GE(frames.size(), 70U);
  EXPECT_NE(frames[4], frames[69]) << "the game moved on";
  const std::vector<std::string> window_frames = frames;
  const std::string record = velnox_test::read_text(file);
  fs::remove(file);
  EXPECT_EQ(record.find("key p"), std::string::npos) << record;
  EXPECT_EQ(record.find("key x"), std::string::npos) << record;

  pc::set_host(nullptr);
  host->shutdown(0);
  host.reset();
  velnox_test::Headless replay(record);
  frames.clear();
  velnox::after_frame = trace_frames;
  replay.run([] { velnox::main(); });
  velnox::after_frame = nullptr;
  velnox::skip_intro = false;
  ASSERT_GE(frames.size(), window_frames.size());
  for (std::size_t k = 0; k < window_frames.size(); ++k) {
    ASSERT_EQ(frames[k], window_frames[k]) << "frame " << k;
  }
}

// Keys bound to the game's actions move and fire as SHIFT and ALT do, give
// the game no key in play, and are keys as ever where a key is wanted.
TEST_F(WindowPause, ReboundKeysMoveAndFire) {
  std::string error;
  ASSERT_TRUE(config.bindings.set(pc::Action::kLeft, "a", error)) << error;
  ASSERT_TRUE(config.bindings.set(pc::Action::kRight, "d kp6", error)) << error;
  ASSERT_TRUE(config.bindings.set(pc::Action::kFire, "space", error)) << error;
  ASSERT_TRUE(config.bindings.check(error)) << error;
  open();
  struct Step {
    SDL_Scancode code;
    const char* text;
    bool down;
    uint8_t flags;  // after the step
  };
  const Step steps[] = {
      {SDL_SCANCODE_A, "a", true, pc::kLeftShift},
      {SDL_SCANCODE_LSHIFT, nullptr, true, pc::kLeftShift},  // bound to nothing now
      {SDL_SCANCODE_SPACE, " ", true, pc::kLeftShift | pc::kAlt},
      {SDL_SCANCODE_LALT, nullptr, true, pc::kLeftShift | pc::kAlt},
      {SDL_SCANCODE_A, nullptr, false, pc::kAlt},
      {SDL_SCANCODE_SPACE, nullptr, false, 0},
      {SDL_SCANCODE_KP_6, "6", true, pc::kRightShift},
      {SDL_SCANCODE_KP_6, nullptr, false, 0},
      {SDL_SCANCODE_LCTRL, nullptr, true, pc::kCtrl},
  };
  host->flags();
  for (const Step& s : steps) {
    SCOPED_TRACE(&s - steps);
    push_key(s.code, s.down);
    if (s.text != nullptr) push_text(s.text);
    settle();
    EXPECT_EQ(host->flags(), s.flags);
  }
  push_key(SDL_SCANCODE_LCTRL, false);
  push_key(SDL_SCANCODE_LALT, false);
  push_key(SDL_SCANCODE_LSHIFT, false);
  EXPECT_EQ(codes(), std::vector<int>{}) << "in play the bound keys are not the game's";
  type(SDL_SCANCODE_A, "a");
  EXPECT_EQ(pc::getch(), 'a') << "where a key is wanted they are";
}

// F9 and F10 step the volume by ten within 0..100, F11 the fullscreen; the
// front end is told each time, and the game gets none of them.
TEST_F(WindowPause, VolumeAndFullscreenKeysChangeTheSettings) {
  config.volume = 30;
  config.mute = true;
  open();
  struct Step {
    SDL_Scancode key;
    int volume;
    bool mute, fullscreen;
  };
  const Step steps[] = {
      {SDL_SCANCODE_F9, 20, true, false},   {SDL_SCANCODE_F9, 10, true, false},
      {SDL_SCANCODE_F9, 0, true, false},    {SDL_SCANCODE_F9, 0, true, false},
      {SDL_SCANCODE_F10, 10, false, false},  // turning it up ends the mute
      {SDL_SCANCODE_F11, 10, false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(&s - steps);
    const std::size_t before = changes.size();
    push_tap(s.key);
    settle();
    ASSERT_EQ(changes.size(), before + 1);
    EXPECT_EQ(changes.back().volume, s.volume);
    EXPECT_EQ(changes.back().mute, s.mute);
    EXPECT_EQ(changes.back().fullscreen, s.fullscreen);
  }
  for (int k = 0; k < 12; ++k) push_tap(SDL_SCANCODE_F10);
  EXPECT_EQ(codes(), std::vector<int>{});
  EXPECT_EQ(changes.back().volume, 100);
}

}  // namespace
