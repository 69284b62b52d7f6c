// The scripts of whole games and the WAV check shared by the tests of the
// built program's outputs.
#include "tests/support/run_outputs.h"

#include <cstdint>

#include "tests/support/files.h"

namespace velnox_test {

// Builds the input script for whole games by repeating one game's text, and checks a WAV file by
// holding its header against its real size.
std::string games(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) text += kOneGame;
  return text;
}

::testing::AssertionResult valid_wav(const std::filesystem::path& path, bool may_be_silent) {
  const Bytes b = read_bytes(path);
  // The size check comes first because the reads below reach byte 43.
  if (b.size() < 44 || (b.size() == 44 && !may_be_silent)) {
    return ::testing::AssertionFailure() << path << ": " << b.size() << " bytes";
  }
  auto u32 = [&b](std::size_t at) {
    return static_cast<uint64_t>(b[at]) | static_cast<uint64_t>(b[at + 1]) << 8 |
           static_cast<uint64_t>(b[at + 2]) << 16 | static_cast<uint64_t>(b[at + 3]) << 24;
  };
  const std::string riff(b.begin(), b.begin() + 4), data(b.begin() + 36, b.begin() + 40);
  // The size at 4 leaves out the first 8 bytes, the one at 40 the whole 44-byte header: 100 bytes
  // of sound give 136 and 100 in a file of 144.
  if (riff != "RIFF" || data != "data" || u32(4) + 8 != b.size() || u32(40) + 44 != b.size()) {
    return ::testing::AssertionFailure() << path << ": header sizes " << u32(4) << ", " << u32(40)
                                         << " for " << b.size() << " bytes";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velnox_test
