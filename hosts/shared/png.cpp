// Indexed PNG files of the screen (and of any picture of colour numbers),
// made by the library-free writer (png_encode.h). The hosts' shots and
// screenshots are written here.
#include "hosts/shared/png.h"

#include <cstdio>
#include <vector>

#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"
#include "hosts/shared/png_encode.h"
#include "hosts/shared/shown_screen.h"
#include "platform/gfx/gfx.h"

namespace pc {

bool write_indexed_png(const char* path, const uint8_t* pixels, int width, int height,
                       std::span<const uint8_t[3]> palette) {
  if (path == nullptr) return false;
  const std::vector<uint8_t> file = encode_indexed_png(pixels, width, height, palette);
  if (file.empty()) return false;
  std::string why;
  const int fd = open_output(path, true, why);
  if (fd < 0) return false;
  bool ok = write_all(fd, file.data(), file.size());
  if (!fsys::close(fd)) ok = false;
  if (!ok) std::remove(path);
  return ok;
}

bool save_png(const char* path) {
  return write_indexed_png(path, gfx::screen(), gfx::kWidth, gfx::kHeight,
                           std::span<const uint8_t[3]>(gfx::kPalette));
}

bool save_shown_screen(const char* path) {
  std::vector<uint8_t> text;
  const ShownScreen shown = shown_screen(text);
  return write_indexed_png(path, shown.pixels, shown.width, shown.height, shown.palette);
}

}  // namespace pc
