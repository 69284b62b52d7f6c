// The keys bound to the game's actions (move left, move right, fire, pause),
// as settings name them (key_names.h): held, the movement and fire keys are
// the PC's SHIFT and ALT bits; the pause key pauses the game in play. Shared
// by the hosts so that a window and a page read the same settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class Action { kLeft, kRight, kFire, kPause };
inline constexpr std::size_t kActionCount = 4;

struct ActionInfo {
  Action action;
  const char* setting;   // the setting's name: "key-left"...
  const char* defaults;  // the default keys, as the setting writes them
  uint8_t flag;          // the flag bit held while a key is held (0: none)
};

// Every action, in the order above.
const ActionInfo& action_info(Action action);

class Bindings {
 public:
  Bindings();  // the default keys

  // An action's keys from a setting's value: one or more key names
  // separated by blanks. False with a message (and nothing
  // changed) for an empty value or an unknown name.
  bool set(Action action, std::string_view value, std::string& error);
  // The whole set: false with a message when one key serves two actions or
  // a key is one the hosts keep for themselves (F9 to F12, and Pause for
  // anything but pausing).
  bool check(std::string& error) const;

  const std::vector<uint16_t>& keys(Action action) const {
    return keys_[static_cast<std::size_t>(action)];
  }
  // The action a key (a USB HID usage) is bound to.
  std::optional<Action> action_of(uint16_t usage) const;
  // The setting's value for an action: its keys' names, blank-separated.
  std::string value(Action action) const;

  bool operator==(const Bindings&) const = default;

 private:
  std::vector<uint16_t> keys_[kActionCount];
};

}  // namespace pc
