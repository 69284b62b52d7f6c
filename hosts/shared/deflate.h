// Deflate streams made without a library: one block of LZ77 matches with
// Huffman codes made for them. The PNG writer wraps them in zlib's form;
// the replays' links carry them raw, as the browser's
// DecompressionStream('deflate-raw') reads them (inflate.h reads them back).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pc {

// `data` as a raw deflate stream (RFC 1951).
std::vector<uint8_t> deflate_raw(std::span<const uint8_t> data);
std::vector<uint8_t> deflate_raw(std::string_view data);

// The zlib stream (RFC 1950) of `data`: the deflate stream with zlib's
// header and checksum, as PNG's image data is.
std::vector<uint8_t> zlib_compress(std::span<const uint8_t> data);

}  // namespace pc
