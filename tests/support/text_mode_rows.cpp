// The text-mode read's rows.
#include "tests/support/text_mode_rows.h"

#include <algorithm>
#include <string>

namespace velnox_test {
namespace {

// Builds the table of text-mode read cases, each giving the file's bytes and what a first and a
// second read should store. The rows hold functions of a base, so the same rules can run over
// different data. Short literal rows ignore the base, while the 350-byte rows cut or lengthen it
// with sized and then set special bytes. Expected results are spliced together from the unmarked
// base, not worked out by a reader, so they stay independent of the code under test.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A row over a literal text, whatever the base.
TextModeRow literal(const char* name, const std::string& file, const std::string& stored,
                    const std::string& second) {
  // The lambdas keep their own copies of the texts, since the rows outlive the arguments.
  return TextModeRow{name, 6, [file](const Bytes&) { return bytes(file); },
                     [stored](const Bytes&) { return bytes(stored); },
                     [second](const Bytes&) { return bytes(second); }};
}

// The base, cut or lengthened with plain bytes to n.
Bytes sized(const Bytes& base, std::size_t n) {
  Bytes b(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(std::min(n, base.size())));
  // Padding goes on at the same index: a base of 100 bytes gets more[100] next, so a given base
  // yields the same prefix at every length.
  const Bytes more = plain_bytes(n);
  while (b.size() < n) b.push_back(more[b.size()]);
  return b;
}

// Bytes [from, to) of b.
Bytes part(const Bytes& b, std::size_t from, std::size_t to) {
  // Needs from <= to <= b.size(); nothing is checked here.
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes none(const Bytes&) { return {}; }

// A sized base with some bytes set.
Bytes with(const Bytes& base, std::size_t n,
           std::initializer_list<std::pair<std::size_t, uint8_t>> set) {
  Bytes b = sized(base, n);
  // Each position must be below n.
  for (const auto& [at, value] : set) b[at] = value;
  return b;
}

}  // namespace

// Values shift after each one left out: index 13 holds 14 and index 25 holds 27. After 255 the
// count starts again at 0, so the pattern repeats every 254 bytes.
Bytes plain_bytes(std::size_t count) {
  Bytes v;
  unsigned b = 0;
  while (v.size() < count) {
    const auto byte = static_cast<uint8_t>(b++ % 256);
    if (byte != 13 && byte != 26) v.push_back(byte);
  }
  return v;
}

const std::vector<TextModeRow>& text_mode_rows() {
  // Built on the first call and kept, so the reference stays valid. In "returns_last" the sixth
  // byte is a return, and so is its replacement; F finally takes the place, which gives ABCDF and
  // leaves G. The end-mark texts are split after \x1a because C, D and E would otherwise be read
  // as more hex digits.
  static const std::vector<TextModeRow> rows = {
      literal("exact", "ABCDEF", "ABCDEF", ""),
      literal("tens", "A\nB\nC\n", "A\nB\nC\n", ""),
      literal("return_inside", "AB\rCDEFG", "ABCDE", "FG"),
      literal("end_mark_inside",
              std::string("AB\x1a"
                          "CDE",
                          6),
              "AB", ""),
      literal("end_mark_first",
              std::string("\x1a"
                          "ABCDE",
                          6),
              "", ""),
      literal("return_last", "ABCDE\rFG", "ABCDEF", "G"),
      literal("returns_last", "ABCD\r\r\rFG", "ABCDF", "G"),
      literal("return_last_then_end_mark", std::string("ABCDE\r\x1aZ", 8), "ABCDE", ""),
      literal("return_last_at_end_of_file", "ABCDE\r", "ABCDE", ""),
      literal("short", "ABC", "ABC", ""),
      literal("long", "ABCDEFGHIJ", "ABCDEF", "GHIJ"),
      literal("empty", "", "", ""),
      // A whole sprite table.
      {"table_exact", 350, [](const Bytes& b) { return sized(b, 350); },
       [](const Bytes& b) { return sized(b, 350); }, none},
      {"table_empty", 350, none, none, none},
      {"table_short_100", 350, [](const Bytes& b) { return sized(b, 100); },
       [](const Bytes& b) { return sized(b, 100); }, none},
      {"table_long_1000", 350, [](const Bytes& b) { return sized(b, 1000); },
       [](const Bytes& b) { return sized(b, 350); },
       [](const Bytes& b) { return part(sized(b, 1000), 350, 700); }},
      // 350 bytes taken, one of them dropped: 349 stored.
      {"table_return_at_5", 350,
       [](const Bytes& b) {
         return with(b, 360, {{5, 13}});
       },
       [](const Bytes& b) {
         // The return at 5 counts towards the 350 bytes taken, so 5 + 344 = 349 are stored and the
         // second read starts at 350.
         const Bytes f = sized(b, 360);
         return joined(part(f, 0, 5), part(f, 6, 350));
       },
       [](const Bytes& b) { return part(sized(b, 360), 350, 360); }},
      {"table_return_in_the_last_place", 350,
       [](const Bytes& b) {
         return with(b, 360, {{349, 13}});
       },
       [](const Bytes& b) {
         // The return at 349 is replaced by byte 350, so the full 350 are stored and the second
         // read starts at 351, with 9 bytes left.
         const Bytes f = sized(b, 360);
         return joined(part(f, 0, 349), part(f, 350, 351));
       },
       [](const Bytes& b) { return part(sized(b, 360), 351, 360); }},
      {"table_return_in_the_last_place_one_byte_after", 350,
       [](const Bytes& b) {
         return with(b, 351, {{349, 13}, {350, 0x77}});
       },
       [](const Bytes& b) { return joined(part(sized(b, 350), 0, 349), {0x77}); }, none},
      {"table_end_mark_at_100", 350,
       [](const Bytes& b) {
         // The end mark is not stored, and the bytes after it stay out of the second read too.
         return with(b, 350, {{100, 26}});
       },
       [](const Bytes& b) { return sized(b, 100); }, none},
      {"table_end_mark_first", 350,
       [](const Bytes& b) {
         return with(b, 350, {{0, 26}});
       },
       none, none},
      {"table_returns_at_5_and_150_end_mark_at_300", 350,
       [](const Bytes& b) {
         return with(b, 350, {{5, 13}, {150, 13}, {300, 26}});
       },
       [](const Bytes& b) {
         // Both returns and the end mark drop out: 5 + 144 + 149 = 298 bytes.
         const Bytes f = sized(b, 350);
         return joined(joined(part(f, 0, 5), part(f, 6, 150)), part(f, 151, 300));
       },
       none},
  };
  return rows;
}

std::vector<TextModeRow> text_mode_rows_of(unsigned count) {
  std::vector<TextModeRow> out;
  for (const TextModeRow& row : text_mode_rows())
    if (row.count == count) out.push_back(row);
  return out;
}

}  // namespace velnox_test
