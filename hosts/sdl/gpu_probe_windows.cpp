// The renderer's question on Windows, asked of nothing: SDL's renderer there
// is Direct3D, which a GPU driver (or the system's own basic one) serves
// without loading an OpenGL library into the process, so no child is needed
// and the renderer is always used.
#include "hosts/sdl/gpu_probe.h"

namespace pc {

bool renderer_has_a_gpu() { return true; }

}  // namespace pc
