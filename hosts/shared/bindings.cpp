// The actions' keys: parsed from settings and checked as a whole.
#include "hosts/shared/bindings.h"

#include "hosts/shared/key_names.h"
#include "platform/pc/keys.h"

namespace pc {
namespace {

// The rows must stay in the order of Action: action_info indexes this table by the enum's value,
// and check and action_of pair row a with keys_[a].
constexpr ActionInfo kActions[kActionCount] = {
    {Action::kLeft, "key-left", "lshift", kLeftShift},
    {Action::kRight, "key-right", "rshift", kRightShift},
    {Action::kFire, "key-fire", "lalt ralt", kAlt},
    {Action::kPause, "key-pause", "p", 0},
};

// Keys of the hosts' own: the volume, fullscreen and screenshot keys.
constexpr uint16_t kHostKeys[] = {kUsageF9, kUsageF10, kUsageF11, kUsageF12};

// The returned views point into the text behind value, so that text must outlive them. Blanks
// alone give an empty list.
std::vector<std::string_view> words(std::string_view value) {
  std::vector<std::string_view> out;
  constexpr std::string_view kSeparators = " \t";
  while (!value.empty()) {
    const std::size_t start = value.find_first_not_of(kSeparators);
    // Only trailing blanks are left; npos must not reach remove_prefix.
    if (start == std::string_view::npos) break;
    value.remove_prefix(start);
    std::size_t end = value.find_first_of(kSeparators);
    if (end == std::string_view::npos) end = value.size();
    out.push_back(value.substr(0, end));
    value.remove_prefix(end);
  }
  return out;
}

}  // namespace

const ActionInfo& action_info(Action action) { return kActions[static_cast<std::size_t>(action)]; }

// The defaults pass through the same parser as settings. The message is dropped, so a default with
// an unknown name would silently leave its action without keys.
Bindings::Bindings() {
  std::string unused;
  for (const ActionInfo& a : kActions) set(a.action, a.defaults, unused);
}

// Replaces the action's keys rather than adding to them. Clashes with other actions are not looked
// for here, so two actions can swap keys one call at a time; check judges the result.
bool Bindings::set(Action action, std::string_view value, std::string& error) {
  std::vector<uint16_t> keys;
  const std::vector<std::string_view> names = words(value);
  const char* setting = action_info(action).setting;
  if (names.empty()) {
    error = std::string(setting) + " names no key";
    return false;
  }
  for (const std::string_view name : names) {
    const NamedKeyCode* key = key_code_by_name(name);
    if (key == nullptr) {
      error =
          std::string(setting) + ": '" + std::string(name.substr(0, 32)) + "' is not a key's name";
      return false;
    }
    // A key named twice is kept once, at its first place: "p p" gives one entry.
    bool known = false;
    for (const uint16_t k : keys) known = known || k == key->usage;
    if (!known) keys.push_back(key->usage);
  }
  keys_[static_cast<std::size_t>(action)] = std::move(keys);
  return true;
}

bool Bindings::check(std::string& error) const {
  for (std::size_t a = 0; a < kActionCount; ++a) {
    for (const uint16_t key : keys_[a]) {
      // keys_ holds only usages that set took from a named key, hence no null test.
      const char* name = key_code_by_usage(key)->name;
      for (const uint16_t host_key : kHostKeys) {
        if (key == host_key) {
          error = std::string(kActions[a].setting) + ": '" + name + "' is the window's own key";
          return false;
        }
      }
      if (key == kUsagePause && kActions[a].action != Action::kPause) {
        error = std::string(kActions[a].setting) + ": 'pause' is the pause key";
        return false;
      }
      // Starting past a compares each pair of actions once; set has already dropped repeats within
      // one action.
      for (std::size_t b = a + 1; b < kActionCount; ++b) {
        for (const uint16_t other : keys_[b]) {
          if (other == key) {
            error = std::string("'") + name + "' is bound to both " + kActions[a].setting +
                    " and " + kActions[b].setting;
            return false;
          }
        }
      }
    }
  }
  return true;
}

// If a key serves two actions, which check would refuse, the earlier one in the table wins.
std::optional<Action> Bindings::action_of(uint16_t usage) const {
  for (std::size_t a = 0; a < kActionCount; ++a) {
    for (const uint16_t key : keys_[a]) {
      if (key == usage) return kActions[a].action;
    }
  }
  return std::nullopt;
}

// Names are looked up from the usages, in the order set kept them.
std::string Bindings::value(Action action) const {
  std::string out;
  for (const uint16_t key : keys(action)) {
    if (!out.empty()) out += ' ';
    out += key_code_by_usage(key)->name;
  }
  return out;
}

}  // namespace pc
