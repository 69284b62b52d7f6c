// The window host's key translation without a window: SDL key presses and
// typed text as PC key codes, the held modifiers as the flag byte.
#include "hosts/sdl/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row gives the modifiers already down, the key now pressed, and the action translate_key must
// answer with. Rows whose kind is kNone cover both keys that give nothing and keys whose character
// arrives separately as SDL text, which the text table below tests.
struct KeyCase {
  const char* name;
  // Modifiers only: the test expects HeldKeys::set to return true for each, and it returns false
  // for a key such as A.
  std::vector<SDL_Scancode> held;
  SDL_Scancode code;
  SDL_Keycode sym;
  // Decides the keypad digits: keypad 8 is Up, {0, 72}, with it off, and gives no key with it on,
  // since the digit then comes as text.
  bool num_lock;
  // True for SDL's auto-repeat of a key kept down. F11 and F12 must then give kNone, while F10
  // goes on giving kVolumeUp.
  bool repeat;
  pc::KeyAction::Kind kind;
  // Compared only when kind is kKey; the other rows leave it empty.
  pc::KeyPress key;
};

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, GivesThePcKeyOrTheWindowsOwn) {
  const KeyCase& c = GetParam();
  pc::HeldKeys held;
  // A fresh HeldKeys is filled before the key is translated, because translate_key reads the
  // modifiers from it and not from SDL's own state.
  for (SDL_Scancode h : c.held) EXPECT_TRUE(held.set(h, true));
  const pc::KeyAction a = pc::translate_key(c.code, c.sym, c.num_lock, c.repeat, held);
  EXPECT_EQ(a.kind, c.kind);
  if (c.kind == pc::KeyAction::kKey) {
    // An ascii of 0 marks a key without a character, told apart by its scan code alone, so both
    // halves have to match: Up is {0, 72} and F8 is {0, 66}.
    EXPECT_EQ(a.key.ascii, c.key.ascii);
    EXPECT_EQ(a.key.scan, c.key.scan);
  }
}

using K = pc::KeyAction;
// The two Alts are kept apart because right Alt types characters on many layouts: left Alt with X
// is the key {0, 45}, right Alt with X is left to the text.
constexpr SDL_Scancode kLCtrl = SDL_SCANCODE_LCTRL, kLAlt = SDL_SCANCODE_LALT,
                       kRAlt = SDL_SCANCODE_RALT;

// Ctrl with a letter gives the letter's place in the alphabet, so Ctrl+C is 3 with C's scan code
// 0x2E. Left Alt with a digit gives ascii 0 and scan codes running from 0x78 for 1 up to 0x81 for
// 0, which comes last as on the keyboard's row. Either Alt with either Enter toggles the
// fullscreen, so that case must win over Enter's own {13, 0x1C}.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyTranslation,
    ::testing::Values(
        KeyCase{"Enter", {}, SDL_SCANCODE_RETURN, SDLK_RETURN, false, false, K::kKey, {13, 0x1C}},
        KeyCase{"KeypadEnter",
                {},
                SDL_SCANCODE_KP_ENTER,
                SDLK_KP_ENTER,
                false,
                false,
                K::kKey,
                {13, 0x1C}},
        KeyCase{"Escape", {}, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false, false, K::kKey, {27, 0x01}},
        KeyCase{"Backspace",
                {},
                SDL_SCANCODE_BACKSPACE,
                SDLK_BACKSPACE,
                false,
                false,
                K::kKey,
                {8, 0x0E}},
        KeyCase{"Up", {}, SDL_SCANCODE_UP, SDLK_UP, false, false, K::kKey, {0, 72}},
        KeyCase{"F8", {}, SDL_SCANCODE_F8, SDLK_F8, false, false, K::kKey, {0, 66}},
        KeyCase{"Keypad8WithoutNumLockIsUp",
                {},
                SDL_SCANCODE_KP_8,
                SDLK_KP_8,
                false,
                false,
                K::kKey,
                {0, 72}},
        KeyCase{"Keypad8WithNumLockComesAsText",
                {},
                SDL_SCANCODE_KP_8,
                SDLK_KP_8,
                true,
                false,
                K::kNone,
                {}},
        KeyCase{"LetterComesAsText", {}, SDL_SCANCODE_A, SDLK_a, false, false, K::kNone, {}},
        KeyCase{"CtrlC", {kLCtrl}, SDL_SCANCODE_C, SDLK_c, false, false, K::kKey, {3, 0x2E}},
        KeyCase{"RightCtrlC",
                {SDL_SCANCODE_RCTRL},
                SDL_SCANCODE_C,
                SDLK_c,
                false,
                false,
                K::kKey,
                {3, 0x2E}},
        KeyCase{"Ctrl2", {kLCtrl}, SDL_SCANCODE_2, SDLK_2, false, false, K::kKey, {0, 3}},
        KeyCase{"CtrlWithAPunctuationKeyGivesNothing",
                {kLCtrl},
                SDL_SCANCODE_MINUS,
                SDLK_MINUS,
                false,
                false,
                K::kNone,
                {}},
        KeyCase{"LeftAltX", {kLAlt}, SDL_SCANCODE_X, SDLK_x, false, false, K::kKey, {0, 45}},
        KeyCase{"LeftAlt1", {kLAlt}, SDL_SCANCODE_1, SDLK_1, false, false, K::kKey, {0, 0x78}},
        KeyCase{"LeftAlt0", {kLAlt}, SDL_SCANCODE_0, SDLK_0, false, false, K::kKey, {0, 0x81}},
        KeyCase{"RightAltLetterComesAsText",
                {kRAlt},
                SDL_SCANCODE_X,
                SDLK_x,
                false,
                false,
                K::kNone,
                {}},
        KeyCase{"ShiftAlone", {}, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false, false, K::kNone, {}},
        KeyCase{"AltAlone", {}, SDL_SCANCODE_LALT, SDLK_LALT, false, false, K::kNone, {}},
        KeyCase{"CapsLock", {}, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false, false, K::kNone, {}},
        KeyCase{"F11TogglesFullscreen",
                {},
                SDL_SCANCODE_F11,
                SDLK_F11,
                false,
                false,
                K::kToggleFullscreen,
                {}},
        KeyCase{"AltEnterTogglesFullscreen",
                {kRAlt},
                SDL_SCANCODE_RETURN,
                SDLK_RETURN,
                false,
                false,
                K::kToggleFullscreen,
                {}},
        KeyCase{"AltKeypadEnterTogglesFullscreen",
                {kLAlt},
                SDL_SCANCODE_KP_ENTER,
                SDLK_KP_ENTER,
                false,
                false,
                K::kToggleFullscreen,
                {}},
        KeyCase{
            "F11HeldDoesNotToggleAgain", {}, SDL_SCANCODE_F11, SDLK_F11, false, true, K::kNone, {}},
        KeyCase{
            "F12SavesTheScreen", {}, SDL_SCANCODE_F12, SDLK_F12, false, false, K::kScreenshot, {}},
        KeyCase{"F12HeldSavesOnce", {}, SDL_SCANCODE_F12, SDLK_F12, false, true, K::kNone, {}},
        KeyCase{
            "F9TurnsTheVolumeDown", {}, SDL_SCANCODE_F9, SDLK_F9, false, false, K::kVolumeDown, {}},
        KeyCase{"F10HeldTurnsTheVolumeUpAgain",
                {},
                SDL_SCANCODE_F10,
                SDLK_F10,
                false,
                true,
                K::kVolumeUp,
                {}}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

struct TextCase {
  const char* name;
  std::vector<SDL_Scancode> held;
  const char* text;
  // The expected characters in order; empty when the whole text must be dropped.
  std::vector<int> ascii;
};

class TextTranslation : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTranslation, GivesSevenBitPrintableKeys) {
  const TextCase& c = GetParam();
  pc::HeldKeys held;
  for (SDL_Scancode h : c.held) held.set(h, true);
  std::vector<int> got;
  // One text event may give several keys, or none. Only the characters are compared here, not the
  // scan codes.
  for (const pc::KeyPress k : pc::translate_text(c.text, held)) got.push_back(k.ascii);
  EXPECT_EQ(got, c.ascii);
}

// The bytes 0xC3 and 0xA7 are one UTF-8 letter, both above 127, so only the x after them is left.
// With Ctrl or left Alt held the text gives nothing, because translate_key already answers for
// those presses and the game would get them twice.
INSTANTIATE_TEST_SUITE_P(Table, TextTranslation,
                         ::testing::Values(TextCase{"Letters", {}, "aZ", {'a', 'Z'}},
                                           TextCase{"Space", {}, " ", {' '}},
                                           TextCase{"NonAsciiIsDropped", {}, "\xc3\xa7x", {'x'}},
                                           TextCase{"RightAltTypes", {kRAlt}, "@", {'@'}},
                                           TextCase{"NothingWithCtrl", {kLCtrl}, "c", {}},
                                           TextCase{"NothingWithLeftAlt", {kLAlt}, "x", {}}),
                         [](const ::testing::TestParamInfo<TextCase>& p) {
                           // The row's name ends the test's name, so it must be unique in its
                           // table and hold only letters, digits and underscores.
                           return std::string(p.param.name);
                         });

TEST(HeldKeys, BothKeysOfAModifierMustBeLetGoAndOthersAreNotKept) {
  pc::HeldKeys held;
  EXPECT_TRUE(held.set(SDL_SCANCODE_RSHIFT, true));
  EXPECT_EQ(held.flags(), pc::kRightShift);
  held.set(SDL_SCANCODE_LCTRL, true);
  held.set(SDL_SCANCODE_RCTRL, true);
  held.set(SDL_SCANCODE_LCTRL, false);
  // Left Ctrl is up again but right Ctrl is still down, so the flag stays. Keeping one bit per
  // flag instead of one per key would lose it here.
  EXPECT_EQ(held.flags(), pc::kRightShift | pc::kCtrl);
  EXPECT_FALSE(held.set(SDL_SCANCODE_A, true));
  held.set(SDL_SCANCODE_RALT, true);
  // Right Alt sets kAlt in the flag byte like the left one, yet left_alt() stays false, which is
  // what lets its text through.
  EXPECT_FALSE(held.left_alt());
  EXPECT_EQ(held.flags(), pc::kRightShift | pc::kCtrl | pc::kAlt);
  // Forgets every modifier at once, with no release needed for those still down.
  held.clear();
  EXPECT_EQ(held.flags(), 0);
}

// With the default bindings the bound keys give the flag byte exactly as the
// held modifiers always have, for every combination of the six.
TEST(BoundKeys, DefaultBindingsGiveTheFlagsOfTheHeldModifiers) {
  // A modifier's place here is its bit in the mask below.
  const SDL_Scancode modifiers[] = {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL,
                                    SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT};
  // Six keys give 64 combinations; mask 5, binary 000101, holds right Shift and left Ctrl.
  for (unsigned mask = 0; mask < 64; ++mask) {
    // Both objects are made anew for each mask, so nothing held in one round reaches the next.
    pc::HeldKeys held;
    pc::BoundKeys bound;
    for (unsigned k = 0; k < 6; ++k) {
      if ((mask >> k) & 1U) {
        held.set(modifiers[k], true);
        bound.set(modifiers[k], true);
      }
    }
    ASSERT_EQ(bound.flags(), held.flags()) << "modifiers " << mask;
  }
}

struct PauseCase {
  const char* name;
  SDL_Scancode code;
  // Matters for the bound pause keys, which outside play are ordinary keys; the Pause key itself
  // pauses either way.
  bool in_play;
  const char* pause_keys;  // key-pause, or null for the default
  bool pauses;
};

class PauseKey : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseKey, PausesAnywhereOrInPlayOnly) {
  const PauseCase& c = GetParam();
  pc::Bindings b;
  std::string error;
  if (c.pause_keys != nullptr) {
    // Stops the test if the binding is refused, as the check below would otherwise run on a
    // binding the row did not ask for.
    ASSERT_TRUE(b.set(pc::Action::kPause, c.pause_keys, error)) << error;
  }
  // No key is marked as held in this BoundKeys: the answer rests on the pressed code, the bindings
  // and whether the game is in play.
  EXPECT_EQ(pc::pauses(c.code, c.in_play, pc::BoundKeys(b)), c.pauses);
}

// Binding "tab" replaces the default instead of adding to it: Tab then pauses in play and P no
// longer does, while the Pause key still works, even outside play.
INSTANTIATE_TEST_SUITE_P(
    Table, PauseKey,
    ::testing::Values(PauseCase{"PauseKeyInPlay", SDL_SCANCODE_PAUSE, true, nullptr, true},
                      PauseCase{"PauseKeyElsewhere", SDL_SCANCODE_PAUSE, false, nullptr, true},
                      PauseCase{"PInPlay", SDL_SCANCODE_P, true, nullptr, true},
                      PauseCase{"PElsewhereIsAKey", SDL_SCANCODE_P, false, nullptr, false},
                      PauseCase{"LetterInPlay", SDL_SCANCODE_Q, true, nullptr, false},
                      PauseCase{"ReboundKeyInPlay", SDL_SCANCODE_TAB, true, "tab", true},
                      PauseCase{"PInPlayOnceRebound", SDL_SCANCODE_P, true, "tab", false},
                      PauseCase{"PauseKeyWhateverTheBinding", SDL_SCANCODE_PAUSE, false, "tab",
                                true}),
    [](const ::testing::TestParamInfo<PauseCase>& p) { return std::string(p.param.name); });

}  // namespace
