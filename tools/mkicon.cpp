// mkicon: turns the ship picture of VELNOX.BMP into a square RGBA PNG icon.
//
//   mkicon VELNOX.BMP SIZE OUT.png
//
// The ship is the file's first record: two little-endian words width - 1 and
// height - 1, then the rows, (width + 7) / 8 * 2 bytes each, 2 bits a pixel
// with the leftmost pixel in the high bits. Colour 0 (black) becomes
// transparent; 1, 2 and 3 are the game's light green, light red and yellow.
// The picture is scaled to SIZE x SIZE by nearest neighbour.
#include <png.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kMaxSide = 320;
constexpr int kMaxSize = 1024;

// RGBA of the four colour numbers; colour 0 is see-through.
constexpr std::array<std::array<uint8_t, 4>, 4> kRgba = {{
    {0x00, 0x00, 0x00, 0x00},
    {0x55, 0xFF, 0x55, 0xFF},
    {0xFF, 0x55, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55, 0xFF},
}};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> colour;  // row after row, one colour number a pixel
};

bool fail(const std::string& message) {
  std::fprintf(stderr, "mkicon: %s\n", message.c_str());
  return false;
}

int word_at(const std::vector<uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

bool read_first_picture(const char* path, Picture& pic) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() < 4) return fail(std::string(path) + ": too short for a picture header");
  pic.width = word_at(bytes, 0) + 1;
  pic.height = word_at(bytes, 2) + 1;
  if (pic.width > kMaxSide || pic.height > kMaxSide)
    return fail(std::string(path) + ": picture header gives an unlikely size " +
                std::to_string(pic.width) + " x " + std::to_string(pic.height));
  const std::size_t row_bytes = static_cast<std::size_t>((pic.width + 7) / 8 * 2);
  if (bytes.size() < 4 + row_bytes * static_cast<std::size_t>(pic.height))
    return fail(std::string(path) + ": shorter than its first picture");
  pic.colour.resize(static_cast<std::size_t>(pic.width * pic.height));
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      const uint8_t byte =
          bytes[4 + row_bytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 4)];
      const int shift = 6 - 2 * (x % 4);
      pic.colour[static_cast<std::size_t>(y * pic.width + x)] =
          static_cast<uint8_t>((byte >> shift) & 3);
    }
  }
  return true;
}

// Nearest-neighbour scaling onto a size x size RGBA square.
std::vector<uint8_t> scale(const Picture& pic, int size) {
  std::vector<uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    const int sy = y * pic.height / size;
    for (int x = 0; x < size; ++x) {
      const int sx = x * pic.width / size;
      const auto& c = kRgba[pic.colour[static_cast<std::size_t>(sy * pic.width + sx)]];
      std::memcpy(&rgba[static_cast<std::size_t>((y * size + x) * 4)], c.data(), 4);
    }
  }
  return rgba;
}

bool write_png(const char* path, const std::vector<uint8_t>& rgba, int size) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return fail(std::string("cannot write ") + path + ": " + std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return fail("out of memory");
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y * size * 4)]);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(path);
    return fail(std::string("error writing ") + path);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    std::remove(path);
    return fail(std::string("error writing ") + path);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkicon VELNOX.BMP SIZE OUT.png\n");
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || size < 1 || size > kMaxSize) {
    std::fprintf(stderr, "mkicon: SIZE must be 1..%d, not '%s'\n", kMaxSize, argv[2]);
    return 2;
  }
  Picture pic;
  if (!read_first_picture(argv[1], pic)) return 1;
  const int side = static_cast<int>(size);
  return write_png(argv[3], scale(pic, side), side) ? 0 : 1;
}
