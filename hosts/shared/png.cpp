// Indexed PNG files of the screen (and of any picture of colour numbers):
// 8 bits a pixel, each pixel's value its colour number in the palette. The
// hosts' shots and screenshots are written here.
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/shared/png.h"

#include "hosts/shared/outputs.h"
#include "hosts/shared/png_encode.h"

#include "platform/gfx/gfx.h"

namespace pc {

namespace {

// libpng reports errors by longjmp, so the writing keeps to plain data.
bool write_png(std::FILE* file, const uint8_t* pixels, int width, int height,
               const png_color* palette, int colors) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colors);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_indexed_png(const char* path, const uint8_t* pixels, int width, int height,
                       std::span<const uint8_t[3]> palette) {
  if (path == nullptr || pixels == nullptr || width < 1 || height < 1 || palette.empty() ||
      palette.size() > 256)
    return false;
  // Every pixel must name a palette entry, or the file would be invalid.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t k = 0; k < count; ++k)
    if (pixels[k] >= palette.size()) return false;

  png_color colors[256];
  for (std::size_t k = 0; k < palette.size(); ++k)
    colors[k] = {palette[k][0], palette[k][1], palette[k][2]};

  std::string why;
  const int fd = open_output(path, true, why);
  if (fd < 0) return false;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    std::remove(path);
    return false;
  }
  bool ok = write_png(file, pixels, width, height, colors, static_cast<int>(palette.size()));
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::remove(path);
  return ok;
}

bool save_png(const char* path) {
  return write_indexed_png(path, gfx::screen(), gfx::kWidth, gfx::kHeight,
                           std::span<const uint8_t[3]>(gfx::kPalette));
}

bool save_shown_screen(const char* path) {
  std::vector<uint8_t> text;
  const ShownPicture shown = shown_picture(text);
  return write_indexed_png(path, shown.pixels, shown.width, shown.height, shown.palette);
}

}  // namespace pc
