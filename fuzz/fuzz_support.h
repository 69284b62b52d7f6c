// What the fuzz targets share: a scratch folder of their own, and a check
// that stops the run loudly when a property fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace velnox_fuzz {

// A fresh folder under $TMPDIR (or /tmp), made once and removed at exit.
// Never destroyed, so the exit handler can still name it.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path* dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/velnox-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("velnox fuzz: cannot make a scratch folder");
      std::abort();
    }
    return new std::filesystem::path(pattern);
  }();
  static const bool cleaned = [] {
    return std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    }) == 0;
  }();
  (void)cleaned;
  return *dir;
}

inline void write_file(const std::filesystem::path& path, const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "velnox fuzz: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace velnox_fuzz
