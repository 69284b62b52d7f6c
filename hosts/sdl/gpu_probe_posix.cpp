// The renderer's question on POSIX systems, answered without a GL library:
// the X server's direct-rendering extensions, or the GPU devices of the
// machine.
#include "hosts/sdl/gpu_probe.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#if defined(VELNOX_X11)
#include <X11/Xlib.h>
#endif

namespace pc {
namespace {

// The device nodes of a GPU that renders: a render node of the kernel's
// direct rendering, or the vendor driver's own.
bool gpu_device_present() {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return fs::exists("/dev/nvidia0", error);
}

#if defined(VELNOX_X11)
Display* g_display = nullptr;  // for the extension question below

bool x_has_extension(const char* name) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(g_display, name, &opcode, &event, &error) != 0;
}

// Asked on a connection of our own: SDL gives its own only with a window.
bool x_server_renders_directly() {
  g_display = XOpenDisplay(nullptr);
  if (g_display == nullptr) return false;
  const bool direct = direct_rendering(&x_has_extension);
  XCloseDisplay(g_display);
  g_display = nullptr;
  return direct;
}
#endif

}  // namespace

bool renderer_has_a_gpu(const char* video_driver) {
  if (video_driver == nullptr || shows_nothing(video_driver)) return false;
#if defined(VELNOX_X11)
  if (SDL_strcasecmp(video_driver, "x11") == 0) return x_server_renders_directly();
#endif
  return gpu_device_present();
}

}  // namespace pc
