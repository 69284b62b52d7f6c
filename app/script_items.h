// Script items written from the inputs a run took: the words of a hold
// item's flags and a key item. The recorder and the game cutter write them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/keys.h"

namespace pc {

// "none", or rshift, lshift, ctrl, alt joined with '+' (as parse_flags reads
// them); bits above the low four are left out.
std::string flags_name(uint8_t flags);
// The script item for one key ("key a\n", "key f1\n"); "" when the key has
// no name.
std::string key_item(KeyPress key);

}  // namespace pc
