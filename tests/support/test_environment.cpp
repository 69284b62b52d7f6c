// The test program's own settings and data folders, set before any test
// runs: a window host under test (and the programs the tests start) reads
// and keeps its files in the build folder, never in the developer's own
// ~/.config/velnox or ~/.local/share/velnox. A test that is about these
// folders sets its own.
#include <cstdlib>

namespace {

const bool kFoldersSet = [] {
  ::setenv("XDG_CONFIG_HOME", VELNOX_BINARY_DIR "/test-config", 1);
  ::setenv("XDG_DATA_HOME", VELNOX_BINARY_DIR "/test-data", 1);
  return true;
}();

}  // namespace
