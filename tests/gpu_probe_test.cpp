// The window host's question whether SDL's renderer would run on a real GPU,
// answered without loading a GL library: from the display server's
// direct-rendering extensions, and from the renderer's name once it runs.
#include "hosts/sdl/gpu_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the GPU questions against fixed names, so no display server is needed. For the server
// table, a test copies its row's extensions into g_extensions and hands has() to
// pc::direct_rendering as the lookup. The remaining tests pass driver and renderer names straight
// to the functions.
struct Server {
  const char* name;
  std::vector<const char*> extensions;
  bool direct;
};

// Has to be filled before the probe runs, since has() takes only a name.
std::vector<const char*> g_extensions;

bool has(const char* name) {
  for (const char* e : g_extensions) {
    // Whole names are compared, so "GLX" does not match "NV-GLX".
    if (std::strcmp(e, name) == 0) return true;
  }
  return false;
}

class GpuProbeServers : public ::testing::TestWithParam<Server> {};

TEST_P(GpuProbeServers, DirectRenderingOnlyWithItsExtensions) {
  g_extensions = GetParam().extensions;
  EXPECT_EQ(pc::direct_rendering(&has), GetParam().direct);
}

// GLX alone is not enough: the first row has it and still expects false.
const Server kServers[] = {
    {"VirtualFramebuffer", {"GLX", "XTEST", "RANDR", "MIT-SHM"}, false},
    {"MesaDriverOfToday", {"GLX", "DRI3", "Present", "DRI2"}, true},
    {"MesaDriverOfOld", {"GLX", "DRI2"}, true},
    {"VendorDriver", {"GLX", "NV-GLX", "NV-CONTROL"}, true},
    {"NoExtensions", {}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, GpuProbeServers, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& p) {
                           // GoogleTest allows only letters, digits and underscores here.
                           return std::string(p.param.name);
                         });

TEST(GpuProbe, DriversThatShowNothingHaveNoGpu) {
  for (const char* driver : {"dummy", "offscreen", "DUMMY"}) {
    EXPECT_TRUE(pc::shows_nothing(driver)) << driver;
    EXPECT_FALSE(pc::renderer_has_a_gpu(driver)) << driver;
  }
  EXPECT_FALSE(pc::renderer_has_a_gpu(nullptr));
  EXPECT_FALSE(pc::shows_nothing("x11"));
}

TEST(GpuProbe, EmulatedRenderersByName) {
  EXPECT_TRUE(pc::emulated_gl("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(pc::emulated_gl("softpipe"));
  EXPECT_TRUE(pc::emulated_gl("Software Rasterizer"));
  // This name contains "LLVM" as llvmpipe's does, so that word alone must not decide.
  EXPECT_FALSE(pc::emulated_gl("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
  EXPECT_FALSE(pc::emulated_gl("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
}

}  // namespace
