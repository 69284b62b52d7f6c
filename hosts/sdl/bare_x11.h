// Fullscreen on an X server with no window manager (arcade cabinets, kiosks):
// nobody acts on SDL's fullscreen request there, so the window would keep its
// size while SDL takes it for the screen's. The window is then moved and
// sized by hand, and put back the same way.
#pragma once

#include <SDL_video.h>

namespace pc {

class BareX11 {
 public:
  // After SDL has been asked to go fullscreen (or back): does by hand what a
  // window manager would, when the window is on X11 and none is running.
  void fullscreen_changed(SDL_Window* window, bool full);

  // The window's real size in pixels as the display server has it; false
  // when it cannot be asked (not on X11).
  static bool real_size(SDL_Window* window, int& w, int& h);

 private:
  bool saved_ = false;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;  // the window before fullscreen
};

}  // namespace pc
