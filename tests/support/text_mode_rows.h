// The text-mode read's rules as one table of rows: a carriage return (13) is
// dropped and the bytes after it close up, one in the last place asked for
// takes one more byte, the end mark (26) ends the data, a short file stores
// only its bytes. The file service's read, the sprite loader and the bad
// sprite files all run these rows.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tests/support/files.h"

namespace velnox_test {

// Each row is made from a base: any bytes without 13 and 26 (the built
// VELNOX.BMP, or plain_bytes), lengthened with plain bytes where the row
// needs more.
struct TextModeRow {
  const char* name;  // the row's test name
  unsigned count;    // the bytes each read asks for
  std::function<Bytes(const Bytes& base)> file;
  std::function<Bytes(const Bytes& base)> stored;  // what the first read stores
  std::function<Bytes(const Bytes& base)> second;  // what a second read of `count` stores
};

// Every row: reads of 6 bytes over short texts, and reads of a whole sprite
// table (350 bytes).
const std::vector<TextModeRow>& text_mode_rows();
// The rows whose reads ask for `count` bytes.
std::vector<TextModeRow> text_mode_rows_of(unsigned count);

// Bytes 0, 1, 2, ... without 13 and 26, so that only the bytes a row puts in
// are special; 10 is among them.
Bytes plain_bytes(std::size_t count);

}  // namespace velnox_test
