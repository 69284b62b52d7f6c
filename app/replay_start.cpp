// The start a script sets: a table of the variables a carry item names.
#include "app/replay_start.h"

#include <algorithm>
#include <cstring>

#include "app/script.h"
#include "game/state.h"

namespace pc {
namespace {

// One row of the table: a name and the game variable it stands for. Just one of the two pointers
// is set, and it tells readers and writers whether the variable is a 16-bit whole number or a
// float.
struct Variable {
  const char* name;
  int16_t* whole;
  float* real;
};
const Variable kVariables[] = {
    {"xp", &velnox::xp, nullptr}, {"yp", nullptr, &velnox::yp}, {"xv", &velnox::xv, nullptr},
    {"yv", nullptr, &velnox::yv}, {"xb", &velnox::xb, nullptr}, {"yb", nullptr, &velnox::yb},
};
// Compares the number of rows only. The names must be kept equal by hand, as set_script_start
// passes over a name it has no row for.
static_assert(std::size(kVariables) == std::size(kCarriedNames));

std::string number(float value) { return decimal_text(value); }

}  // namespace

std::string record_item(float record, const std::string& holder) {
  return "record " + number(record) + " " + holder + "\n";
}

void set_script_start(const Script& script) {
  if (script.record) {
    velnox::rec = script.record->score;
    // Clearing first matters for short names: after "AB" the third byte is zero, and start_items
    // reads back two characters.
    std::memset(velnox::hig, 0, sizeof velnox::hig);
    std::memcpy(velnox::hig, script.record->name.data(),
                std::min<std::size_t>(3, script.record->name.size()));
  }
  for (const Script::Carried& c : script.carried) {
    for (const Variable& v : kVariables) {
      if (c.name != v.name) continue;
      if (v.whole != nullptr) *v.whole = static_cast<int16_t>(c.value);
      if (v.real != nullptr) *v.real = c.value;
    }
  }
}

std::string start_items() {
  // A three-letter holder may have no zero byte after it within the three, so the length is
  // bounded.
  std::string text = record_item(velnox::rec, std::string(velnox::hig, strnlen(velnox::hig, 3)));
  text += "carry";
  for (const Variable& v : kVariables) {
    text += std::string(" ") + v.name + " ";
    text += v.whole != nullptr ? std::to_string(*v.whole) : number(*v.real);
  }
  return text + "\n";
}

}  // namespace pc
