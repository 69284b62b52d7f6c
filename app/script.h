// Scripted input for the headless host, one item a line:
//   key K          one key: a printable character or a key name (keys.h)
//   line TEXT      the characters of TEXT, then Enter; TEXT runs to the end
//                  of the line, exactly as written (a '#' in it is typed)
//   hold FLAGS N   the next N flag reads give FLAGS: none, or rshift, lshift,
//                  ctrl, alt joined with '+'
//   time SECONDS   the next clock read gives SECONDS
// Blank lines are ignored. '#' starts a comment where it begins a word that
// is not an item's argument: at the start of a line, or after an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/shared/script_input.h"
#include "platform/pc/keys.h"

namespace pc {

// The longest line a script may hold, in bytes; a longer one is refused
// with its number.
inline constexpr std::size_t kMaxScriptLine = std::size_t{1} << 20;

// Parses script text into `script` (appending). On a malformed line returns
// false with `error` naming the line ("line 3: ...") and leaves `script`
// as it was.
bool parse_script(std::string_view text, Script& script, std::string& error);
// Reads and parses a script file (or a pipe), a line at a time; errors start
// with the file's name. A stop request while it waits for input ends it
// with an error that says "interrupted".
bool load_script(const std::string& path, Script& script, std::string& error);

// "none", or rshift/lshift/ctrl/alt joined with '+'.
bool parse_flags(std::string_view text, uint8_t& flags);
// The characters of a `line` item followed by Enter; false if one of them
// cannot be typed.
bool line_keys(std::string_view text, std::vector<KeyPress>& keys);

}  // namespace pc
