// PNG in memory: signature, IHDR, PLTE, IDAT as a zlib stream of stored
// blocks, IEND; each chunk with its CRC, the stream with its Adler-32.
#include "hosts/shared/png_encode.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"

namespace pc {
namespace {

std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

uint32_t crc32(const uint8_t* data, std::size_t n) {
  static const std::array<uint32_t, 256> table = crc_table();
  uint32_t c = 0xFFFFFFFFU;
  for (std::size_t k = 0; k < n; ++k) c = table[(c ^ data[k]) & 0xFFU] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

// The raw scan lines (each with filter byte 0) as a zlib stream of stored
// deflate blocks.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
  constexpr std::size_t kBlock = 65535;
  std::vector<uint8_t> out = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min(kBlock, raw.size() - pos);
    const bool last = pos + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
               raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : raw) {
    a = (a + byte) % 65521U;
    b = (b + a) % 65521U;
  }
  put32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::vector<uint8_t> encode_indexed_png(const uint8_t* pixels, int width, int height,
                                        std::span<const uint8_t[3]> palette) {
  if (pixels == nullptr || width < 1 || height < 1 || palette.empty() || palette.size() > 256) {
    return {};
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  std::vector<uint8_t> raw;
  raw.reserve((w + 1) * h);
  for (std::size_t y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (std::size_t x = 0; x < w; ++x) {
      const uint8_t c = pixels[y * w + x];
      if (c >= palette.size()) return {};  // the file would be invalid
      raw.push_back(c);
    }
  }

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, deflate, no filter, no interlace
  chunk(out, "IHDR", header);
  std::vector<uint8_t> colours;
  for (const auto& rgb : palette) colours.insert(colours.end(), rgb, rgb + 3);
  chunk(out, "PLTE", colours);
  chunk(out, "IDAT", zlib_stored(raw));
  chunk(out, "IEND", {});
  return out;
}

ShownPicture shown_picture(std::vector<uint8_t>& text) {
  if (gfx::graphics_open()) {
    return {gfx::screen(), gfx::kWidth, gfx::kHeight, std::span<const uint8_t[3]>(gfx::kPalette)};
  }
  constexpr int kCell = 8, width = kTextCols * kCell, height = kTextRows * kCell;
  text.resize(static_cast<std::size_t>(width) * height);
  render_text_screen(text.data());
  return {text.data(), width, height, kTextPalette};
}

std::vector<uint8_t> encode_shown_screen() {
  std::vector<uint8_t> text;
  const ShownPicture shown = shown_picture(text);
  return encode_indexed_png(shown.pixels, shown.width, shown.height, shown.palette);
}

}  // namespace pc
