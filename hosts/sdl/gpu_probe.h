// Whether SDL's renderer runs on a real GPU here. An OpenGL that the CPU
// emulates (as under Xvfb, or a machine without a GPU driver) costs more
// than the host's own scaling into the window's framebuffer, and its library
// keeps some 70 MB and thirty threads once loaded; so the question is asked
// in a short-lived child process, and this one loads no GL at all unless the
// answer is yes.
#pragma once

namespace pc {

// Must be called before SDL is initialised in this process. False when the
// renderer is SDL's software one, the CPU emulates the GPU, or the question
// cannot be answered.
bool renderer_has_a_gpu();

// The renderer name given means an OpenGL that the CPU emulates.
bool emulated_gl(const char* gl_renderer);

}  // namespace pc
