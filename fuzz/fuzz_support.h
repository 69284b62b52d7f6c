// What the fuzz targets share: checks that stop the run loudly when a
// property fails, and a check of many pixels at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velnox_fuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "velnox fuzz: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// Whether none of the n bytes at p is above `top`, which is one less than a
// power of two (1, 3, ...): a word at a time, with no bit above it set. Left
// out of the sanitizers, coverage and comparison tracing (and not inlined,
// which would bring them back): a whole screen checked a byte at a time
// would cost more than the code under test, and guide nothing.
__attribute__((noinline, no_sanitize("address", "undefined", "coverage"))) inline bool none_above(
    const uint8_t* p, std::size_t n, uint8_t top) {
  const uint64_t high = ~uint64_t{0} / 0xFF * static_cast<uint8_t>(~top);
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t word;
    std::memcpy(&word, p + k, 8);
    if ((word & high) != 0) return false;
  }
  for (; k < n; ++k)
    if (p[k] > top) return false;
  return true;
}

}  // namespace velnox_fuzz
