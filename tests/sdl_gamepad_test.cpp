// Gamepads on the window host, without hardware: SDL's virtual joysticks
// under the dummy video driver, plugged in and out while the host runs; the
// mapping itself as a table; and a record of what a pad gave, played again
// headless. The pad on the window host runs in real time, as the host paces
// its waits on the machine's clock; each step is read by a wait and a flag
// read after the pad's change, which take in its events however late.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "hosts/sdl/gamepad.h"
#include "hosts/sdl/host_sdl.h"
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
using B = SDL_GameControllerButton;

// ---------------------------------------------------------------------------
// The mapping.

struct FlagCase {
  const char* name;
  pc::PadState pad;
  uint8_t flags;
};

class PadFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(PadFlags, HoldTheShiftAndAltBits) {
  EXPECT_EQ(pc::pad_flags(GetParam().pad), GetParam().flags);
}

pc::PadState pad(bool left, bool right, int16_t x, bool south, bool east) {
  pc::PadState p;
  p.dpad_left = left;
  p.dpad_right = right;
  p.stick_x = x;
  p.south = south;
  p.east = east;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PadFlags,
    ::testing::Values(
        FlagCase{"Nothing", pad(false, false, 0, false, false), 0},
        FlagCase{"DpadRightIsRightShift", pad(false, true, 0, false, false), pc::kRightShift},
        FlagCase{"DpadLeftIsLeftShift", pad(true, false, 0, false, false), pc::kLeftShift},
        FlagCase{"StickRightPastTheDeadZone", pad(false, false, 12000, false, false),
                 pc::kRightShift},
        FlagCase{"StickLeftPastTheDeadZone", pad(false, false, -12000, false, false),
                 pc::kLeftShift},
        FlagCase{"StickWithinTheDeadZone", pad(false, false, 9000, false, false), 0},
        FlagCase{"StickAgainstDpad", pad(false, true, -32768, false, false),
                 pc::kRightShift | pc::kLeftShift},
        FlagCase{"SouthFires", pad(false, false, 0, true, false), pc::kAlt},
        FlagCase{"EastFires", pad(false, false, 0, false, true), pc::kAlt},
        FlagCase{"MoveAndFire", pad(false, true, 0, true, true), pc::kRightShift | pc::kAlt}),
    [](const ::testing::TestParamInfo<FlagCase>& p) { return std::string(p.param.name); });

struct ButtonCase {
  const char* name;
  B button;
  bool back_held;
  bool name_prompt;
  int ascii;  // -1: no key
};

class PadKeys : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(PadKeys, GiveTheKeyboardsKeysWhileAKeyIsWanted) {
  const ButtonCase& c = GetParam();
  pc::PadState p;
  p.back = c.back_held;
  const auto key = pc::pad_key(c.button, p, c.name_prompt);
  if (c.ascii < 0) {
    EXPECT_FALSE(key.has_value());
  } else {
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->ascii, c.ascii);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PadKeys,
    ::testing::Values(
        ButtonCase{"StartIsSpace", SDL_CONTROLLER_BUTTON_START, false, false, ' '},
        ButtonCase{"SouthIsSpace", SDL_CONTROLLER_BUTTON_A, false, false, ' '},
        ButtonCase{"EastIsNoKey", SDL_CONTROLLER_BUTTON_B, false, false, -1},
        ButtonCase{"WestIsOne", SDL_CONTROLLER_BUTTON_X, false, false, '1'},
        ButtonCase{"NorthIsTwo", SDL_CONTROLLER_BUTTON_Y, false, false, '2'},
        ButtonCase{"LeftShoulderIsThree", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false, false, '3'},
        ButtonCase{"BackAloneIsNoKey", SDL_CONTROLLER_BUTTON_BACK, false, false, -1},
        ButtonCase{"BackAndStartIsCtrlC", SDL_CONTROLLER_BUTTON_START, true, false, 3},
        ButtonCase{"StartAtTheNamePromptIsEnter", SDL_CONTROLLER_BUTTON_START, false, true, 13},
        ButtonCase{"SouthAtTheNamePromptIsNoKey", SDL_CONTROLLER_BUTTON_A, false, true, -1},
        ButtonCase{"WestAtTheNamePromptIsNoKey", SDL_CONTROLLER_BUTTON_X, false, true, -1}),
    [](const ::testing::TestParamInfo<ButtonCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// A virtual pad on the window host.

class VirtualPad : public ::testing::Test {
 protected:
  std::unique_ptr<pc::Host> host;
  int index = -1;
  SDL_Joystick* joystick = nullptr;
  // Pressed once the game has paused and let go as it goes on.
  std::optional<B> resume_with;
  int pauses = 0;

  void SetUp() override {
    velnox_test::use_dummy_drivers();
    // The dummy driver's window never has the focus, without which SDL
    // keeps a pad's input from the program.
    ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    pc::WindowConfig config;
    config.paused = [this](bool paused) {
      pauses += paused ? 1 : 0;
      if (resume_with) button(*resume_with, paused);
    };
    host = velnox_test::start_sdl_host(config);
    ASSERT_NE(host, nullptr);
    plug();
  }

  void TearDown() override {
    unplug();
    pc::set_input_log(nullptr);
    velnox_test::end_sdl_host(host);
  }

  void plug() {
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    settle();
  }
  void unplug() {
    if (joystick == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int k = 0; k < SDL_NumJoysticks(); ++k) {
      if (SDL_JoystickGetDeviceInstanceID(k) == id) SDL_JoystickDetachVirtual(k);
    }
    settle();
  }

  void button(B b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0); }
  void stick_x(int16_t x) { SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, x); }
  // A wait longer than the host may run ahead: it sleeps, and reads the
  // events at its end (and the flag read after it, when the run is behind).
  void settle() {
    if (!host) return;
    host->wait(20);
    host->flags();
  }
  // A button pressed and let go just as a key is wanted.
  int key_from(B b) {
    button(b, true);
    const int code = pc::getch();
    button(b, false);
    settle();
    return code;
  }
};

TEST_F(VirtualPad, HoldsTheFlagsWithTheKeyboardAndDropsThemWhenUnplugged) {
  struct Step {
    B button;  // or SDL_CONTROLLER_BUTTON_INVALID for the stick
    int16_t value;
    uint8_t flags;  // after the step
  };
  const Step steps[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, pc::kRightShift},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 0},
      {SDL_CONTROLLER_BUTTON_INVALID, -20000, pc::kLeftShift},
      {SDL_CONTROLLER_BUTTON_INVALID, -6000, 0},  // within the dead zone
      {SDL_CONTROLLER_BUTTON_A, 1, pc::kAlt},
      {SDL_CONTROLLER_BUTTON_INVALID, 32767, pc::kRightShift | pc::kAlt},
      {SDL_CONTROLLER_BUTTON_A, 0, pc::kRightShift},
  };
  for (const Step& s : steps) {
    if (s.button == SDL_CONTROLLER_BUTTON_INVALID) {
      stick_x(s.value);
    } else {
      button(s.button, s.value != 0);
    }
    settle();
    EXPECT_EQ(host->flags(), s.flags) << "step " << (&s - steps);
  }
  // Pad and keyboard combine as held keys do.
  velnox_test::push_key(SDL_SCANCODE_LALT, true);
  settle();
  EXPECT_EQ(host->flags(), pc::kRightShift | pc::kAlt);
  velnox_test::push_key(SDL_SCANCODE_LALT, false);
  button(SDL_CONTROLLER_BUTTON_B, true);
  settle();
  EXPECT_EQ(host->flags(), pc::kRightShift | pc::kAlt);
  // Pulled out while held: nothing stays held; plugged in again, it plays.
  unplug();
  EXPECT_EQ(host->flags(), 0);
  plug();
  button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  settle();
  EXPECT_EQ(host->flags(), pc::kLeftShift);
}

TEST_F(VirtualPad, ButtonsGiveKeysOnlyWhileAKeyIsWanted) {
  // Fired in play: no key waits in the buffer for the next key wait. Start
  // in play pauses, and the button that goes on is no key either.
  button(SDL_CONTROLLER_BUTTON_A, true);
  settle();
  button(SDL_CONTROLLER_BUTTON_A, false);
  settle();
  resume_with = SDL_CONTROLLER_BUTTON_Y;
  button(SDL_CONTROLLER_BUTTON_START, true);
  settle();
  button(SDL_CONTROLLER_BUTTON_START, false);
  settle();
  resume_with.reset();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(key_from(SDL_CONTROLLER_BUTTON_X), '1') << "the earlier presses were taken as keys";

  EXPECT_EQ(key_from(SDL_CONTROLLER_BUTTON_A), ' ');
  EXPECT_EQ(key_from(SDL_CONTROLLER_BUTTON_START), ' ');
  EXPECT_EQ(key_from(SDL_CONTROLLER_BUTTON_Y), '2');
  EXPECT_EQ(key_from(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), '3');
  button(SDL_CONTROLLER_BUTTON_BACK, true);
  settle();
  EXPECT_EQ(key_from(SDL_CONTROLLER_BUTTON_START), 3);
  button(SDL_CONTROLLER_BUTTON_BACK, false);
  settle();

  // At the name prompt Start is Enter; the other buttons type nothing.
  button(SDL_CONTROLLER_BUTTON_A, true);
  button(SDL_CONTROLLER_BUTTON_START, true);
  char line[40] = "x";
  EXPECT_STREQ(pc::gets(line, sizeof line), "");
  EXPECT_FALSE(pc::line_being_read());
}

TEST_F(VirtualPad, ARecordOfThePadPlaysAgainHeadless) {
  velnox_test::Scratch scratch;
  const fs::path file = scratch.work() / "r.txt";
  pc::Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(file.string(), error)) << error;
  pc::set_input_log(&recorder);

  std::ostringstream first;
  first << key_from(SDL_CONTROLLER_BUTTON_START) << " ";
  button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  button(SDL_CONTROLLER_BUTTON_B, true);
  settle();
  for (int k = 0; k < 3; ++k) first << int{pc::keyflags()} << " ";
  button(SDL_CONTROLLER_BUTTON_B, false);
  settle();
  for (int k = 0; k < 2; ++k) first << int{pc::keyflags()} << " ";
  button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  settle();
  first << key_from(SDL_CONTROLLER_BUTTON_X);
  pc::set_input_log(nullptr);
  EXPECT_TRUE(recorder.close());

  const std::string record = velnox_test::read_text(file);
  EXPECT_EQ(first.str(), "32 9 9 9 1 1 49");
  EXPECT_NE(record.find("key space\nhold rshift+alt 3\nhold rshift 2\nkey 1\n"), std::string::npos)
      << record;

  pc::set_host(nullptr);
  EXPECT_EQ(velnox_test::replayed_keys(record, 5), first.str());
}

}  // namespace
