// SDL events for the window host's tests.
#include "tests/support/sdl_events.h"

#include <cstring>

namespace velnox_test {

// Builds zeroed SDL events, fills in the fields for each kind and pushes them on SDL's queue,
// where they wait until the host reads events. A tap is two key events, down before up, and
// carries no text event.
void push_key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}

void push_tap(SDL_Scancode code) {
  push_key(code, true);
  push_key(code, false);
}

void push_text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The last byte stays zero from the initializer, so longer text is cut but still terminated.
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

void push_window_event(SDL_Window* window, Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&e);
}

void push_quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

}  // namespace velnox_test
