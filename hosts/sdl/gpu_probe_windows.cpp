// The renderer's question on Windows, asked of nothing: SDL's renderer there
// is Direct3D, which a GPU driver (or the system's own basic one) serves
// without loading an OpenGL library into the process, so the renderer is
// used wherever the video driver shows anything.
#include "hosts/sdl/gpu_probe.h"

namespace pc {

bool renderer_has_a_gpu(const char* video_driver) {
  return video_driver != nullptr && !shows_nothing(video_driver);
}

}  // namespace pc
