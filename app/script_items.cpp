// The items' words, by the flags' bits and the keys' names.
#include "app/script_items.h"

namespace pc {

std::string flags_name(uint8_t flags) {
  struct Bit {
    uint8_t bit;
    const char* name;
  };
  constexpr Bit kBits[] = {
      {kRightShift, "rshift"}, {kLeftShift, "lshift"}, {kCtrl, "ctrl"}, {kAlt, "alt"}};
  std::string out;
  for (const Bit& b : kBits) {
    if ((flags & b.bit) == 0) continue;
    if (!out.empty()) out += '+';
    out += b.name;
  }
  return out.empty() ? "none" : out;
}

std::string key_item(KeyPress key) {
  const std::string name = key_name(key.ascii, key.scan);
  return name.empty() ? std::string{} : "key " + name + "\n";
}

}  // namespace pc
