// What the renderer's question needs on every system: the display
// server's extensions for direct rendering, emulated GL by its name, and
// the video drivers that show nothing.
#include "hosts/sdl/gpu_probe.h"

#include <SDL.h>

#include <array>
#include <string_view>

namespace pc {

bool direct_rendering(bool (*has_extension)(const char* name)) {
  // A server without them (a virtual framebuffer, a remote display) leaves
  // GL to the CPU, or to the server's own indirect, emulated rendering.
  constexpr std::array<const char*, 3> kDirect = {"DRI3", "DRI2", "NV-GLX"};
  for (const char* name : kDirect) {
    if (has_extension(name)) return true;
  }
  return false;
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
