// The renderer's question answered without a GL library: the X server's
// direct-rendering extensions, or the GPU devices of the machine.
#include "hosts/sdl/gpu_probe.h"

#include <SDL.h>

#include <array>
#include <filesystem>
#include <string_view>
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

bool direct_rendering(bool (*has_extension)(const char* name)) {
  // A server without them (a virtual framebuffer, a remote display) leaves
  // GL to the CPU, or to the server's own indirect, emulated rendering.
  constexpr std::array<const char*, 3> kDirect = {"DRI3", "DRI2", "NV-GLX"};
  for (const char* name : kDirect) {
    if (has_extension(name)) return true;
  }
  return false;
}

bool renderer_has_a_gpu(const char* video_driver) {
  if (video_driver == nullptr || shows_nothing(video_driver)) return false;
#if defined(VELNOX_X11)
  if (SDL_strcasecmp(video_driver, "x11") == 0) return x_server_renders_directly();
#endif
  return gpu_device_present();
}

bool emulated_gl(const char* gl_renderer) {
  const std::string_view n(gl_renderer);
  return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos ||
         n.find("Software Rasterizer") != n.npos;
}

const char* gl_renderer_name(const SDL_RendererInfo& info) {
  if (SDL_strncmp(info.name, "opengl", 6) != 0) return nullptr;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return nullptr;
  constexpr unsigned kGlRenderer = 0x1F01;
  return reinterpret_cast<const char*>(get_string(kGlRenderer));
}

bool shows_nothing(const char* video_driver) {
  return video_driver != nullptr && (SDL_strcasecmp(video_driver, "offscreen") == 0 ||
                                     SDL_strcasecmp(video_driver, "dummy") == 0);
}

}  // namespace pc
