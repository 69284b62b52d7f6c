// The window moved and sized by hand on X11 when no window manager runs.
#include "hosts/sdl/bare_x11.h"

#include <SDL_syswm.h>

#if defined(VELNOX_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace pc {

#if defined(VELNOX_X11)
namespace {

// Fills display and xwindow only when SDL reports an X11 window, so callers may use them only
// after a true result.
bool x11_of(SDL_Window* window, Display*& display, Window& xwindow) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version to know the struct's layout and fails if it is not
  // filled in.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display != nullptr;
}

// A window manager that follows the desktop conventions names its check
// window on the root window.
bool window_manager_runs(Display* display) {
  // True asks only for an existing atom: if no client has ever interned the name, the answer is
  // None and no property needs reading.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &items, &after, &data);
  // A missing property also returns Success, but with type None and no items, so all three tests
  // are needed.
  const bool runs = got == Success && type == XA_WINDOW && items == 1;
  if (data != nullptr) XFree(data);
  return runs;
}

}  // namespace

void BareX11::fullscreen_changed(SDL_Window* window, bool full) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11_of(window, display, xwindow) || window_manager_runs(display)) return;
  if (full) {
    XWindowAttributes a{};
    Window child = 0;
    if (XGetWindowAttributes(display, xwindow, &a) == 0) return;
    // The attributes' own x and y are relative to the parent window, so the window's corner (0, 0)
    // is translated to root coordinates, which the move back needs.
    XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x_, &y_, &child);
    w_ = a.width;
    h_ = a.height;
    saved_ = true;
    SDL_Rect screen{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) != 0) return;
    XMoveResizeWindow(display, xwindow, screen.x, screen.y, static_cast<unsigned>(screen.w),
                      static_cast<unsigned>(screen.h));
    XRaiseWindow(display, xwindow);
  } else {
    if (!saved_) {
      // Started fullscreen: back to the window size SDL keeps, centred.
      SDL_Rect screen{0, 0, 0, 0};
      SDL_GetWindowSize(window, &w_, &h_);
      if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) != 0) return;
      // On a 1920 wide screen at x = 0, a 640 wide window gets x = (1920 - 640) / 2 = 640;
      // screen.x shifts this onto the right display.
      x_ = screen.x + (screen.w - w_) / 2;
      y_ = screen.y + (screen.h - h_) / 2;
    }
    XMoveResizeWindow(display, xwindow, x_, y_, static_cast<unsigned>(w_),
                      static_cast<unsigned>(h_));
    // The saved rectangle serves one return only; the next fullscreen takes a new one.
    saved_ = false;
  }
  // Xlib buffers requests, so without a flush the move could sit unsent until a later call.
  XFlush(display);
}

// On false, w and h are left as the caller set them.
bool BareX11::real_size(SDL_Window* window, int& w, int& h) {
  Display* display = nullptr;
  Window xwindow = 0;
  XWindowAttributes a{};
  if (!x11_of(window, display, xwindow) || XGetWindowAttributes(display, xwindow, &a) == 0) {
    return false;
  }
  w = a.width;
  h = a.height;
  return true;
}

#else

void BareX11::fullscreen_changed(SDL_Window* window, bool full) {
  (void)window;
  (void)full;
}

bool BareX11::real_size(SDL_Window* window, int& w, int& h) {
  (void)window;
  (void)w;
  (void)h;
  return false;
}

#endif

}  // namespace pc
