// What the renderer runs on: the names that tell an emulated one.
#include "hosts/sdl/gpu_probe.h"

#include <SDL.h>

#include <string_view>

namespace pc {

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
