// Whether SDL's renderer would run on a real GPU here. An OpenGL that the CPU
// emulates (as under Xvfb, or a machine without a GPU driver) costs more
// than the host's own scaling into the window's framebuffer, and its library
// keeps some 70 MB and thirty threads once loaded; so the question is
// answered without loading any GL: from the display server's extensions for
// direct rendering on X11, from the GPU devices present elsewhere.
#pragma once

#include <SDL_render.h>

namespace pc {

// After SDL's video has started on `video_driver`. False when the display
// offers no direct rendering (the CPU would emulate the GPU) or the driver
// shows nothing; a yes is checked again on the renderer itself
// (emulated_gl), since only a GL library can tell for sure.
bool renderer_has_a_gpu(const char* video_driver);

// The display server's extensions that mean direct rendering on a GPU:
// true when one of `extensions` is among them.
bool direct_rendering(bool (*has_extension)(const char* name));

// The renderer name given means an OpenGL that the CPU emulates.
bool emulated_gl(const char* gl_renderer);

// The name the current OpenGL context gives its renderer (GL_RENDERER), for
// an SDL renderer that runs on OpenGL; nullptr for any other renderer, or
// when it cannot be asked.
const char* gl_renderer_name(const SDL_RendererInfo& info);

// SDL's video drivers that show nothing (offscreen, dummy); false for none.
bool shows_nothing(const char* video_driver);

}  // namespace pc
