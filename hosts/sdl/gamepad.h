// Game controllers as the PC's keyboard, hot-plugged: the D-pad or the left
// stick holds the SHIFT keys, the south or east button ALT (the flag byte, as
// held keys), and while a key is wanted the buttons give keys:
//
//   Start, south (A)         a key (space); Enter at the name prompt
//   west (X), north (Y), LB  1, 2, 3 (the menus' choices)
//   Back + Start             Ctrl-C
//
// In play (no key wanted) Start pauses the game, and any button goes on
// (the window host sees to that: host_sdl.cpp).
//
// The mapping is pure (pad_flags, pad_key); Gamepads keeps the open pads.
#pragma once

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/keys.h"

namespace pc {

// What one pad holds.
struct PadState {
  bool dpad_left = false, dpad_right = false;
  int16_t stick_x = 0;
  bool south = false, east = false, back = false;
};

// Past this much of its travel (about 30 %) the stick counts as held.
inline constexpr int16_t kStickDeadZone = 9830;

// The flag bits a pad holds: left / right SHIFT (both when both are held,
// as with the keys), ALT.
uint8_t pad_flags(const PadState& pad);

// The key a button pressed while a key is wanted gives, if any; `name_prompt`
// while a line is typed, where only Start (Enter) means something.
std::optional<KeyPress> pad_key(SDL_GameControllerButton button, const PadState& pad,
                                bool name_prompt);

class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads() { close(); }
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts SDL's game controllers; the pads plugged in come as added events.
  bool open();
  void close();
  bool any() const { return !pads_.empty(); }

  // A controller event (others are ignored). A button pressed at or after
  // keys_since_ms (SDL's ticks) while `key_wanted` gives its key, if any.
  std::optional<KeyPress> handle(const SDL_Event& e, bool key_wanted, uint32_t keys_since_ms,
                                 bool name_prompt);
  // The flag bits all pads hold together.
  uint8_t flags() const;

 private:
  struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    PadState state;
  };
  Pad* find(SDL_JoystickID id);

  bool subsystem_ = false;
  std::vector<Pad> pads_;
};

}  // namespace pc
