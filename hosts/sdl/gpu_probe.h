// Whether SDL's renderer runs on a real GPU here. An OpenGL that the CPU
// emulates (as under Xvfb, or a machine without a GPU driver) costs more
// than the host's own scaling into the window's framebuffer, and its library
// keeps some 70 MB and thirty threads once loaded; so the question is asked
// in a short-lived child process, and this one loads no GL at all unless the
// answer is yes.
#pragma once

#include <SDL_render.h>

namespace pc {

// Must be called before SDL is initialised in this process. False when the
// renderer is SDL's software one, the CPU emulates the GPU, or the question
// cannot be answered.
bool renderer_has_a_gpu();

// The renderer name given means an OpenGL that the CPU emulates.
bool emulated_gl(const char* gl_renderer);

// The name the current OpenGL context gives its renderer (GL_RENDERER), for
// an SDL renderer that runs on OpenGL; nullptr for any other renderer, or
// when it cannot be asked.
const char* gl_renderer_name(const SDL_RendererInfo& info);

// SDL's video drivers that show nothing (offscreen, dummy); false for none.
bool shows_nothing(const char* video_driver);

}  // namespace pc
