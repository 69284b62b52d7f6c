// The bindable keys' names.
#include "hosts/shared/key_names.h"

#include <iterator>

#include "platform/pc/keys.h"

namespace pc {
namespace {

// Ties each bindable key's settings name to its USB HID usage and its browser key code in one
// constant table, which the functions below hand out whole or search from the top. Each search
// returns a pointer to the row itself, so finding a key by one column gives the other two as well.
// The table lasts as long as the program, so those pointers and the span stay valid and callers
// own nothing. Names and usages have to stay unique, since a search stops at the first match and a
// later duplicate would be unreachable.
constexpr NamedKeyCode kKeys[] = {
    {"a", 0x04, "KeyA"},
    {"b", 0x05, "KeyB"},
    {"c", 0x06, "KeyC"},
    {"d", 0x07, "KeyD"},
    {"e", 0x08, "KeyE"},
    {"f", 0x09, "KeyF"},
    {"g", 0x0A, "KeyG"},
    {"h", 0x0B, "KeyH"},
    {"i", 0x0C, "KeyI"},
    {"j", 0x0D, "KeyJ"},
    {"k", 0x0E, "KeyK"},
    {"l", 0x0F, "KeyL"},
    {"m", 0x10, "KeyM"},
    {"n", 0x11, "KeyN"},
    {"o", 0x12, "KeyO"},
    {"p", 0x13, "KeyP"},
    {"q", 0x14, "KeyQ"},
    {"r", 0x15, "KeyR"},
    {"s", 0x16, "KeyS"},
    {"t", 0x17, "KeyT"},
    {"u", 0x18, "KeyU"},
    {"v", 0x19, "KeyV"},
    {"w", 0x1A, "KeyW"},
    {"x", 0x1B, "KeyX"},
    {"y", 0x1C, "KeyY"},
    {"z", 0x1D, "KeyZ"},
    {"1", 0x1E, "Digit1"},
    {"2", 0x1F, "Digit2"},
    {"3", 0x20, "Digit3"},
    {"4", 0x21, "Digit4"},
    {"5", 0x22, "Digit5"},
    {"6", 0x23, "Digit6"},
    {"7", 0x24, "Digit7"},
    {"8", 0x25, "Digit8"},
    {"9", 0x26, "Digit9"},
    {"0", 0x27, "Digit0"},
    {"enter", 0x28, "Enter"},
    {"esc", 0x29, "Escape"},
    {"backspace", 0x2A, "Backspace"},
    {"tab", 0x2B, "Tab"},
    {"space", 0x2C, "Space"},
    {"-", 0x2D, "Minus"},
    {"=", 0x2E, "Equal"},
    {"[", 0x2F, "BracketLeft"},
    {"]", 0x30, "BracketRight"},
    {"\\", 0x31, "Backslash"},
    {";", 0x33, "Semicolon"},
    {"'", 0x34, "Quote"},
    {"`", 0x35, "Backquote"},
    {",", 0x36, "Comma"},
    {".", 0x37, "Period"},
    {"/", 0x38, "Slash"},
    {"capslock", 0x39, "CapsLock"},
    {"f1", 0x3A, "F1"},
    {"f2", 0x3B, "F2"},
    {"f3", 0x3C, "F3"},
    {"f4", 0x3D, "F4"},
    {"f5", 0x3E, "F5"},
    {"f6", 0x3F, "F6"},
    {"f7", 0x40, "F7"},
    {"f8", 0x41, "F8"},
    {"f9", kUsageF9, "F9"},
    {"f10", kUsageF10, "F10"},
    {"f11", kUsageF11, "F11"},
    {"f12", kUsageF12, "F12"},
    {"pause", kUsagePause, "Pause"},
    {"ins", 0x49, "Insert"},
    {"home", 0x4A, "Home"},
    {"pgup", 0x4B, "PageUp"},
    {"del", 0x4C, "Delete"},
    {"end", 0x4D, "End"},
    {"pgdn", 0x4E, "PageDown"},
    {"right", 0x4F, "ArrowRight"},
    {"left", 0x50, "ArrowLeft"},
    {"down", 0x51, "ArrowDown"},
    {"up", 0x52, "ArrowUp"},
    {"kp/", 0x54, "NumpadDivide"},
    {"kp*", 0x55, "NumpadMultiply"},
    {"kp-", 0x56, "NumpadSubtract"},
    {"kp+", 0x57, "NumpadAdd"},
    {"kpenter", 0x58, "NumpadEnter"},
    {"kp1", 0x59, "Numpad1"},
    {"kp2", 0x5A, "Numpad2"},
    {"kp3", 0x5B, "Numpad3"},
    {"kp4", 0x5C, "Numpad4"},
    {"kp5", 0x5D, "Numpad5"},
    {"kp6", 0x5E, "Numpad6"},
    {"kp7", 0x5F, "Numpad7"},
    {"kp8", 0x60, "Numpad8"},
    {"kp9", 0x61, "Numpad9"},
    {"kp0", 0x62, "Numpad0"},
    {"kp.", 0x63, "NumpadDecimal"},
    {"lctrl", kUsageLeftCtrl, "ControlLeft"},
    {"lshift", kUsageLeftShift, "ShiftLeft"},
    {"lalt", kUsageLeftAlt, "AltLeft"},
    {"rctrl", kUsageRightCtrl, "ControlRight"},
    {"rshift", kUsageRightShift, "ShiftRight"},
    {"ralt", kUsageRightAlt, "AltRight"},
};

}  // namespace

// The span views the table without copying it, in the order of the rows above, so moving a row
// changes what a caller walking the list sees.
std::span<const NamedKeyCode> named_key_codes() { return kKeys; }

// The whole name has to match apart from case: "LShift" finds the "lshift" row, while a browser
// code such as "ShiftLeft" finds nothing, as web_code is not searched.
const NamedKeyCode* key_code_by_name(std::string_view name) {
  for (const NamedKeyCode& k : kKeys) {
    if (same_name_nocase(name, k.name)) return &k;
  }
  return nullptr;
}

// Usages without a row give nullptr, so callers must check: 0x31 finds the backslash and 0x33 the
// semicolon, but 0x32 between them has no row.
const NamedKeyCode* key_code_by_usage(uint16_t usage) {
  for (const NamedKeyCode& k : kKeys) {
    if (k.usage == usage) return &k;
  }
  return nullptr;
}

}  // namespace pc
