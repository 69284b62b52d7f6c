// Raw deflate streams (no zlib or gzip wrapper) read without a library, as
// the browser's CompressionStream('deflate-raw') makes them and deflate.h
// does, and base64url: replays travel in links this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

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
