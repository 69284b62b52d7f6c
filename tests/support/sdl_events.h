// Events put on SDL's queue as a player's keyboard and window would make
// them, for tests of the window host under SDL's dummy drivers.
#pragma once

#include <SDL.h>

namespace velnox_test {

// A key going down or up.
void push_key(SDL_Scancode code, bool down);
// A key pressed and let go.
void push_tap(SDL_Scancode code);
// The text a key typed (sent between its down and up).
void push_text(const char* text);
// An event of the window's (closed, hidden, focus...).
void push_window_event(SDL_Window* window, Uint8 what);
// The quit event (SIGINT comes as one too).
void push_quit();

}  // namespace velnox_test
