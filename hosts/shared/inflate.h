// Raw deflate streams (no zlib or gzip wrapper), as the browser's
// CompressionStream('deflate-raw') makes and DecompressionStream reads, made
// and read without a library: replays travel in links this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// `data` compressed: matches found back over the last 32 KiB, written in
// the fixed codes in one block.
std::vector<uint8_t> deflate_raw(std::string_view data);

// Decompresses a raw deflate stream of all three block kinds. False with a
// reason in `error` when it is not deflate, ends early, is followed by more
// bytes, or would give more than `limit` bytes.
bool inflate_raw(const std::vector<uint8_t>& in, std::size_t limit, std::string& out,
                 std::string& error);

// Base64 with the URL's alphabet ('-' and '_'), without padding; reading
// takes padding and the standard alphabet too, and refuses anything else.
std::string base64url(const std::vector<uint8_t>& bytes);
bool from_base64url(std::string_view text, std::vector<uint8_t>& bytes);

}  // namespace pc
