// Game controllers: their state, their flag bits and their keys.
#include "hosts/sdl/gamepad.h"

#include <SDL.h>

#include <algorithm>

namespace pc {
namespace {

KeyPress named(const char* name) {
  KeyPress k{0, 0};
  key_by_name(name, k.ascii, k.scan);
  return k;
}

}  // namespace

uint8_t pad_flags(const PadState& pad) {
  // The comparisons are strict: a stick at 9830 holds nothing, at 9831 it holds right SHIFT. The
  // D-pad and stick are combined, so D-pad left with the stick at 12000 sets both SHIFT bits.
  uint8_t f = 0;
  if (pad.dpad_left || pad.stick_x < -kStickDeadZone) f |= kLeftShift;
  if (pad.dpad_right || pad.stick_x > kStickDeadZone) f |= kRightShift;
  if (pad.south || pad.east) f |= kAlt;
  return f;
}

std::optional<KeyPress> pad_key(SDL_GameControllerButton button, const PadState& pad,
                                bool name_prompt) {
  // Start is tested before the name prompt's early return, since it is the one button that still
  // gives a key there, Ctrl-C included.
  if (button == SDL_CONTROLLER_BUTTON_START) {
    if (pad.back) return named("ctrl-c");
    return named(name_prompt ? "enter" : "space");
  }
  if (name_prompt) return std::nullopt;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return named("space");
    case SDL_CONTROLLER_BUTTON_X:
      return named("1");
    case SDL_CONTROLLER_BUTTON_Y:
      return named("2");
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return named("3");
    default:
      return std::nullopt;
  }
}

bool Gamepads::open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  subsystem_ = true;
  return true;
}

void Gamepads::close() {
  // The controllers are closed while their subsystem still runs. Afterwards the list is empty and
  // the flag is false, so a second close, such as the destructor's, does nothing.
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  pads_.clear();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  subsystem_ = false;
}

// The pointer goes into the vector, so it holds only until a pad is added or erased.
Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  for (Pad& p : pads_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

std::optional<KeyPress> Gamepads::handle(const SDL_Event& e, bool key_wanted,
                                         uint32_t keys_since_ms, bool name_prompt) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // For an added event, which is a device index, while the later events carry the instance id;
      // hence the id is asked of the opened controller and kept as the key for find.
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (c == nullptr) break;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (find(id) != nullptr) {
        SDL_GameControllerClose(c);  // already open: the open added a reference
      } else {
        pads_.push_back({id, c, PadState{}});
      }
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Here which is the instance id, so it compares directly with the stored one.
      auto gone = std::find_if(pads_.begin(), pads_.end(),
                               [&](const Pad& p) { return p.id == e.cdevice.which; });
      if (gone != pads_.end()) {
        SDL_GameControllerClose(gone->controller);
        pads_.erase(gone);  // what it held goes with it
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* p = find(e.caxis.which); p != nullptr && e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        p->state.stick_x = e.caxis.value;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* p = find(e.cbutton.which);
      // Events from a pad that is not in the list change nothing and give no key.
      if (p == nullptr) break;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      const auto button = static_cast<SDL_GameControllerButton>(e.cbutton.button);
      std::optional<KeyPress> key;
      // Only a press made while the key is wanted: the fire buttons pressed
      // in play must not answer the next key wait.
      if (down && key_wanted && e.cbutton.timestamp >= keys_since_ms) {
        // The key is worked out from the state before this press is stored, so Back has to be down
        // already when Start is pressed to give Ctrl-C.
        key = pad_key(button, p->state, name_prompt);
      }
      // The state follows presses and releases whether or not a key is wanted; otherwise a button
      // let go during a key wait would stay held in flags(). A press of A at a key wait thus both
      // gives a key and sets south.
      switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          p->state.dpad_left = down;
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          p->state.dpad_right = down;
          break;
        case SDL_CONTROLLER_BUTTON_A:
          p->state.south = down;
          break;
        case SDL_CONTROLLER_BUTTON_B:
          p->state.east = down;
          break;
        case SDL_CONTROLLER_BUTTON_BACK:
          p->state.back = down;
          break;
        default:
          break;
      }
      return key;
    }
    default:
      break;
  }
  return std::nullopt;
}

uint8_t Gamepads::flags() const {
  uint8_t f = 0;
  // The pads' bits are merged, so one pad can hold SHIFT while another holds ALT; with no pads the
  // result is 0.
  for (const Pad& p : pads_) f |= pad_flags(p.state);
  return f;
}

}  // namespace pc
