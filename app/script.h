// Scripted input for the headless host, one item a line:
//   key K          one key: a printable character or a key name (keys.h)
//   line TEXT      the characters of TEXT, then Enter; TEXT runs to the end
//                  of the line, exactly as written (a '#' in it is typed)
//   hold FLAGS N   the next N flag reads give FLAGS: none, or rshift, lshift,
//                  ctrl, alt joined with '+'
//   time SECONDS   the next clock read gives SECONDS
//   intro skip     (or play) the run skips the opening show as with
//                  --skip-intro (or plays it); only before every other item
//   record S NAME  the run starts with the record S held by NAME (up to three
//                  printable characters, the rest of the line exactly as
//                  written, so it may be empty or hold blanks); only before
//                  every key, line, hold and time, and once
//   carry NAME V ...  the run starts with the game's variable NAME at V, as
//                  the game before this one left it: pairs of a name and a
//                  value; the names are xp, yp (the power-up), xv, yv (the
//                  extra life), xb, yb (the bonus), x values whole numbers;
//                  only before every key, line, hold and time, each name once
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

// The lines of one script, taken one at a time and numbered from 1: a byte
// order mark before the first is skipped.
class ScriptLines {
 public:
  // Parses the line (without its '\n') into `script`, appending; false with
  // `error` naming the line ("line 3: ...").
  bool take(std::string_view line, Script& script, std::string& error);
  int64_t number() const { return number_; }

 private:
  int64_t number_ = 0;
  bool seen_ = false;    // an item came before
  bool played_ = false;  // a key, line, hold or time came before
};

// Parses script text into `script` (appending). On a malformed line returns
// false with `error` naming the line ("line 3: ...") and leaves `script`
// as it was.
bool parse_script(std::string_view text, Script& script, std::string& error);

// The variables a carry item may name, and whether each is a whole number.
struct CarriedName {
  const char* name;
  bool whole;
};
inline constexpr CarriedName kCarriedNames[] = {{"xp", true},  {"yp", false}, {"xv", true},
                                                {"yv", false}, {"xb", true},  {"yb", false}};

// A decimal number as the record and carry items write it: digits, then a
// '.' and digits if it has a fraction, a '-' first when `negative_ok`; no
// exponent, no blanks.
bool parse_decimal(std::string_view text, bool negative_ok, float& value);
// The fewest decimals that read back to the same float, in that form.
std::string decimal_text(float value);

// "none", or rshift/lshift/ctrl/alt joined with '+'.
bool parse_flags(std::string_view text, uint8_t& flags);
// The characters of a `line` item followed by Enter; false if one of them
// cannot be typed.
bool line_keys(std::string_view text, std::vector<KeyPress>& keys);

}  // namespace pc
