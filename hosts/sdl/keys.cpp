// The SDL keyboard's keys as PC key codes and flag bits.
#include "hosts/sdl/keys.h"

#include <algorithm>
#include <iterator>

#include "hosts/shared/key_names.h"

namespace pc {
namespace {

// Turns SDL scancodes, key symbols and typed text into PC key presses, and keeps held keys as flag
// bits. Two tables drive it: one pairs modifier scancodes with their bits, the other gives
// scancodes a name that key_by_name turns into a code. Printable characters come through
// translate_text and the other keys through translate_key; both read the same HeldKeys, so set has
// to record a modifier before either is called. BoundKeys keeps its own held list and takes its
// flags from the bindings instead of the fixed table.
struct HeldKey {
  SDL_Scancode code;
  uint8_t bit;
};
// A row's position is its slot in HeldKeys::held_. Left and right CTRL share a bit but not a slot,
// so letting go of one leaves kCtrl set while the other is down.
constexpr HeldKey kHeldKeys[] = {
    {SDL_SCANCODE_RSHIFT, kRightShift}, {SDL_SCANCODE_LSHIFT, kLeftShift},
    {SDL_SCANCODE_LCTRL, kCtrl},        {SDL_SCANCODE_RCTRL, kCtrl},
    {SDL_SCANCODE_LALT, kAlt},          {SDL_SCANCODE_RALT, kAlt},
};
// Follows the row of SDL_SCANCODE_LALT: rows 0 to 3 are the SHIFT and CTRL keys. Reordering the
// table without changing this makes left_alt() report another key.
constexpr std::size_t kLeftAltIndex = 4;
// The loops below run over held_.size() and index the table with it, so rows and slots must match
// in number. The order of the rows is not checked.
static_assert(std::size(kHeldKeys) == std::tuple_size_v<std::array<bool, 6>>);

struct NamedScancode {
  SDL_Scancode code;
  const char* name;
  bool keypad;  // only while NUM LOCK is off
};
// Rows marked keypad are skipped while NUM LOCK is on, and the digit then arrives as typed text.
// The keypad's Enter is not marked, since it means Enter either way.
constexpr NamedScancode kNamedScancodes[] = {
    {SDL_SCANCODE_RETURN, "enter", false},  {SDL_SCANCODE_KP_ENTER, "enter", false},
    {SDL_SCANCODE_ESCAPE, "esc", false},    {SDL_SCANCODE_BACKSPACE, "backspace", false},
    {SDL_SCANCODE_TAB, "tab", false},       {SDL_SCANCODE_UP, "up", false},
    {SDL_SCANCODE_DOWN, "down", false},     {SDL_SCANCODE_LEFT, "left", false},
    {SDL_SCANCODE_RIGHT, "right", false},   {SDL_SCANCODE_HOME, "home", false},
    {SDL_SCANCODE_END, "end", false},       {SDL_SCANCODE_PAGEUP, "pgup", false},
    {SDL_SCANCODE_PAGEDOWN, "pgdn", false}, {SDL_SCANCODE_INSERT, "ins", false},
    {SDL_SCANCODE_DELETE, "del", false},    {SDL_SCANCODE_F1, "f1", false},
    {SDL_SCANCODE_F2, "f2", false},         {SDL_SCANCODE_F3, "f3", false},
    {SDL_SCANCODE_F4, "f4", false},         {SDL_SCANCODE_F5, "f5", false},
    {SDL_SCANCODE_F6, "f6", false},         {SDL_SCANCODE_F7, "f7", false},
    {SDL_SCANCODE_F8, "f8", false},         {SDL_SCANCODE_KP_8, "up", true},
    {SDL_SCANCODE_KP_2, "down", true},      {SDL_SCANCODE_KP_4, "left", true},
    {SDL_SCANCODE_KP_6, "right", true},     {SDL_SCANCODE_KP_7, "home", true},
    {SDL_SCANCODE_KP_1, "end", true},       {SDL_SCANCODE_KP_9, "pgup", true},
    {SDL_SCANCODE_KP_3, "pgdn", true},      {SDL_SCANCODE_KP_0, "ins", true},
    {SDL_SCANCODE_KP_PERIOD, "del", true},
};

// A name that key_by_name does not know leaves the kind at kNone, so the press does nothing.
KeyAction named(const char* name) {
  KeyAction a;
  if (key_by_name(name, a.key.ascii, a.key.scan)) a.kind = KeyAction::kKey;
  return a;
}

// A repeat gives kNone, so holding F11 switches fullscreen once instead of flickering. The caller
// still returns at once, which keeps the repeat from the game too.
KeyAction window_key(KeyAction::Kind kind, bool repeat) {
  KeyAction a;
  if (!repeat) a.kind = kind;
  return a;
}

}  // namespace

bool HeldKeys::is_modifier(SDL_Scancode code) {
  for (const HeldKey& h : kHeldKeys) {
    if (h.code == code) return true;
  }
  return false;
}

bool HeldKeys::set(SDL_Scancode code, bool down) {
  bool modifier = false;
  for (std::size_t k = 0; k < held_.size(); ++k) {
    if (kHeldKeys[k].code == code) {
      held_[k] = down;
      modifier = true;
    }
  }
  return modifier;
}

uint8_t HeldKeys::flags() const {
  uint8_t f = 0;
  for (std::size_t k = 0; k < held_.size(); ++k) {
    if (held_[k]) f = static_cast<uint8_t>(f | kHeldKeys[k].bit);
  }
  return f;
}

bool HeldKeys::left_alt() const { return held_[kLeftAltIndex]; }

// A bound key goes into held_ and never into ctrl_. A CTRL key bound to an action therefore gives
// that action's flag and not kCtrl.
std::optional<Action> BoundKeys::set(SDL_Scancode code, bool down) {
  const std::optional<Action> action = action_of(code);
  if (!action) {
    ctrl_.set(code, down);
    return action;
  }
  const auto usage = static_cast<uint16_t>(code);
  const auto at = std::find(held_.begin(), held_.end(), usage);
  // Held keys are sent again as further presses. Without the search a key would be listed twice,
  // and its one release would leave a copy held.
  if (down && at == held_.end()) held_.push_back(usage);
  if (!down && at != held_.end()) held_.erase(at);
  return action;
}

uint8_t BoundKeys::flags() const {
  // The mask drops SHIFT and ALT keys that are bound to nothing; those bits can come only from the
  // actions of the keys in held_.
  uint8_t f = ctrl_.flags() & kCtrl;
  for (const uint16_t usage : held_) {
    if (const auto action = bindings_.action_of(usage)) {
      f = static_cast<uint8_t>(f | action_info(*action).flag);
    }
  }
  return f;
}

std::optional<Action> BoundKeys::action_of(SDL_Scancode code) const {
  // The range is checked before the code is narrowed to 16 bits, where a larger value could wrap
  // round to some other key.
  if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) return std::nullopt;
  return bindings_.action_of(static_cast<uint16_t>(code));
}

bool pauses(SDL_Scancode code, bool in_play, const BoundKeys& keys) {
  if (code == static_cast<SDL_Scancode>(kUsagePause)) return true;
  return in_play && keys.action_of(code) == Action::kPause;
}

KeyAction translate_key(SDL_Scancode code, SDL_Keycode sym, bool num_lock, bool repeat,
                        const HeldKeys& held) {
  if (HeldKeys::is_modifier(code)) return {};  // a modifier alone gives no key
  const bool ctrl = held.held(kCtrl);
  const bool alt = held.held(kAlt);

  // The window's own keys.
  if (code == SDL_SCANCODE_F11 ||
      (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
    // Tested before the named keys, or ALT with Enter would reach the game as a plain Enter.
    // Either ALT counts here, unlike in the extended codes further down.
    return window_key(KeyAction::kToggleFullscreen, repeat);
  }
  if (code == SDL_SCANCODE_F12) return window_key(KeyAction::kScreenshot, repeat);
  // The volume keys repeat while held.
  if (code == SDL_SCANCODE_F9) return window_key(KeyAction::kVolumeDown, false);
  if (code == SDL_SCANCODE_F10) return window_key(KeyAction::kVolumeUp, false);

  for (const NamedScancode& n : kNamedScancodes) {
    // Comes before the CTRL and ALT cases, so a named key gives its plain code even with those
    // held: CTRL with the left arrow is still "left".
    if (n.code == code && !(n.keypad && num_lock)) return named(n.name);
  }

  if (ctrl) {
    if (sym >= SDLK_a && sym <= SDLK_z) {
      // SDL's letter symbols are the lower-case ASCII codes, so SDLK_c builds "ctrl-c". CTRL is
      // tried before ALT and wins when both are held.
      const char name[] = {'c', 't', 'r', 'l', '-', static_cast<char>(sym), '\0'};
      return named(name);
    }
    if (sym == SDLK_2) return named("ctrl-2");
    return {};
  }
  if (held.left_alt()) {
    KeyAction a;
    uint8_t ascii = 0, scan = 0;
    if (sym >= SDLK_a && sym <= SDLK_z && key_for_char(static_cast<char>(sym), ascii, scan)) {
      a.key = {0, scan};
    } else if (sym >= SDLK_1 && sym <= SDLK_9) {
      // ASCII 0 marks an extended code. ALT-1 gives 0x78 and ALT-9 gives 0x80; ALT-0 follows at
      // 0x81 and needs its own case, because SDLK_0 sorts before SDLK_1.
      a.key = {0, static_cast<uint8_t>(0x78 + (sym - SDLK_1))};
    } else if (sym == SDLK_0) {
      a.key = {0, 0x81};
    } else {
      return {};
    }
    a.kind = KeyAction::kKey;
    return a;
  }
  return {};
}

std::vector<KeyPress> translate_text(const char* text, const HeldKeys& held) {
  std::vector<KeyPress> keys;
  if (held.held(kCtrl) || held.left_alt()) return keys;
  for (const char* c = text; *c != '\0'; ++c) {
    KeyPress k{0, 0};
    if (key_for_char(*c, k.ascii, k.scan)) keys.push_back(k);  // 7-bit printable only
  }
  return keys;
}

}  // namespace pc
