// The names of the keys a player may bind to the game's actions, shared by
// every host and its settings: each name with the key's USB HID usage (the
// keyboard page's code, which is also SDL's scancode) and the page's
// KeyboardEvent.code, so that a window and a page keep the same settings.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

struct NamedKeyCode {
  const char* name;      // as settings write it: "lshift", "a", "kp+", "space"...
  uint16_t usage;        // USB HID usage on the keyboard page
  const char* web_code;  // KeyboardEvent.code
};

// Every key with a name, in a fixed order.
std::span<const NamedKeyCode> named_key_codes();
// The key of this name (any case), or nullptr.
const NamedKeyCode* key_code_by_name(std::string_view name);
// The key of this usage, or nullptr.
const NamedKeyCode* key_code_by_usage(uint16_t usage);

// Usages the hosts give meaning to themselves.
inline constexpr uint16_t kUsageP = 0x13;
inline constexpr uint16_t kUsageF9 = 0x42, kUsageF10 = 0x43, kUsageF11 = 0x44, kUsageF12 = 0x45,
                          kUsagePause = 0x48;
inline constexpr uint16_t kUsageLeftCtrl = 0xE0, kUsageLeftShift = 0xE1, kUsageLeftAlt = 0xE2,
                          kUsageRightCtrl = 0xE4, kUsageRightShift = 0xE5, kUsageRightAlt = 0xE6;

}  // namespace pc
