// The keyboard under SDL as the PC's: the held SHIFT / CTRL / ALT keys as the
// flag byte, and the PC key codes that a key press or typed text gives. Pure
// translation: it needs no window and no SDL initialisation.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/shared/bindings.h"
#include "platform/pc/keys.h"

namespace pc {

// Which of the six modifier keys are held.
class HeldKeys {
 public:
  // A modifier key went down or up; false (and nothing kept) for any other.
  bool set(SDL_Scancode code, bool down);
  void clear() { held_.fill(false); }
  // The flag byte's low four bits.
  uint8_t flags() const;
  bool held(uint8_t bit) const { return (flags() & bit) != 0; }
  // The left ALT gives the PC's extended codes with letters and digits; the
  // right one (AltGr on many layouts) types characters.
  bool left_alt() const;

  static bool is_modifier(SDL_Scancode code);

 private:
  std::array<bool, 6> held_{};
};

// The keys bound to the game's actions as held (bindings.h): their SHIFT and
// ALT bits, and CTRL from the CTRL keys bound to nothing.
class BoundKeys {
 public:
  explicit BoundKeys(const Bindings& bindings = Bindings{}) : bindings_(bindings) {}

  // A key went down or up: the action it is bound to, if any.
  std::optional<Action> set(SDL_Scancode code, bool down);
  void clear() { held_.clear(), ctrl_.clear(); }
  // The flag byte's low four bits.
  uint8_t flags() const;
  std::optional<Action> action_of(SDL_Scancode code) const;
  const Bindings& bindings() const { return bindings_; }

 private:
  Bindings bindings_;
  std::vector<uint16_t> held_;  // bound keys held down
  HeldKeys ctrl_;               // modifiers bound to nothing
};

// Whether a key press pauses: the Pause key anywhere, the key bound to
// pausing in play only (elsewhere it is the game's key, as ever).
bool pauses(SDL_Scancode code, bool in_play, const BoundKeys& keys);

// What a key press does: nothing, a PC key into the buffer, or one of the
// window's own keys, which never reach the game.
struct KeyAction {
  enum Kind { kNone, kKey, kToggleFullscreen, kScreenshot, kVolumeDown, kVolumeUp };
  Kind kind = kNone;
  KeyPress key{0, 0};
};

// A key press (repeat: sent again while held). Printable keys give nothing
// here, since they come as text, except with CTRL or the left ALT, which give
// the PC's control and extended codes.
KeyAction translate_key(SDL_Scancode code, SDL_Keycode sym, bool num_lock, bool repeat,
                        const HeldKeys& held);

// Typed text (UTF-8): the keys of its 7-bit printable characters; none while
// CTRL or the left ALT is held (their codes come from the key press).
std::vector<KeyPress> translate_text(const char* text, const HeldKeys& held);

}  // namespace pc
