// PNG in memory: signature, IHDR, PLTE, IDAT, IEND, each chunk with its CRC.
// IDAT is a zlib stream (deflate.h) of the scan lines, filter 0: the
// screens' runs and repeated rows are found by LZ77 at distance 1 and one
// row up.
#include "hosts/shared/png_encode.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "hosts/shared/deflate.h"
#include "hosts/shared/shown_screen.h"

namespace pc {
namespace {

// ---------------------------------------------------------------------------
// Checksums.

constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

uint32_t crc32(const uint8_t* data, std::size_t n) {
  uint32_t c = 0xFFFFFFFFU;
  for (std::size_t k = 0; k < n; ++k) c = kCrcTable[(c ^ data[k]) & 0xFFU] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

// ---------------------------------------------------------------------------
// PNG chunks.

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
    const uint8_t* row = pixels + y * w;
    // Every pixel must name a palette entry, or the file would be invalid.
    if (std::any_of(row, row + w, [&](uint8_t c) { return c >= palette.size(); })) return {};
    raw.insert(raw.end(), row, row + w);
  }

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(),
                {8, 3, 0, 0, 0});  // 8 bits, indexed, deflate, no filter, no interlace
  chunk(out, "IHDR", header);
  std::vector<uint8_t> colours;
  for (const auto& rgb : palette) colours.insert(colours.end(), rgb, rgb + 3);
  chunk(out, "PLTE", colours);
  chunk(out, "IDAT", zlib_compress(raw));
  chunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> encode_shown_screen() {
  std::vector<uint8_t> text;
  const ShownScreen shown = shown_screen(text);
  return encode_indexed_png(shown.pixels, shown.width, shown.height, shown.palette);
}

}  // namespace pc
