// Keys as the keyboard buffer holds them: a character code and a PC scan
// code (character 0 for extended keys). Shared by the script reader and the
// hosts that turn their own key events into these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

struct KeyPress {
  uint8_t ascii;
  uint8_t scan;
};

// A printable 7-bit character (space included) as typed on a US keyboard.
bool key_for_char(char c, uint8_t& ascii, uint8_t& scan);

// One printable character, or a key name: enter, esc, space, backspace, tab,
// ctrl-a .. ctrl-z, ctrl-2, up, down, left, right, home, end, pgup, pgdn,
// ins, del, f1 .. f10, and alt-a .. alt-z, alt-0 .. alt-9 (the extended codes
// of the left ALT with a letter or digit). Names are matched without regard
// to case.
bool key_by_name(std::string_view name, uint8_t& ascii, uint8_t& scan);

// Whether a name is the lower-case name given, in any case.
bool same_name_nocase(std::string_view name, std::string_view lower);

// The name key_by_name takes for this key ("a", "enter", "ctrl-c", "f1"...);
// empty when the key has none.
std::string key_name(uint8_t ascii, uint8_t scan);

// The keyboard flag bits.
inline constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;

}  // namespace pc
