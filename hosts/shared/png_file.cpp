// Indexed PNG files written with the library-free encoder (png_encode.h):
// the builds without libpng (Windows) write their shots here, with the same
// functions as png.cpp.
#include <string>
#include <vector>

#include "hosts/shared/outputs.h"
#include "hosts/shared/png.h"
#include "hosts/shared/png_encode.h"
#include "platform/gfx/gfx.h"

namespace pc {
namespace {

bool write_bytes(const char* path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  std::string why;
  const int fd = open_output(path, true, why);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes.data(), bytes.size());
  if (!close_output(fd)) ok = false;
  if (!ok) std::remove(path);
  return ok;
}

}  // namespace

bool write_indexed_png(const char* path, const uint8_t* pixels, int width, int height,
                       std::span<const uint8_t[3]> palette) {
  if (path == nullptr) return false;
  return write_bytes(path, encode_indexed_png(pixels, width, height, palette));
}

bool save_png(const char* path) {
  return write_indexed_png(path, gfx::screen(), gfx::kWidth, gfx::kHeight,
                           std::span<const uint8_t[3]>(gfx::kPalette));
}

bool save_shown_screen(const char* path) { return write_bytes(path, encode_shown_screen()); }

}  // namespace pc
