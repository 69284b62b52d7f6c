// Inflate after the format's own description: canonical codes decoded a bit
// at a time (replays are small), and base64url.
#include "hosts/shared/inflate.h"

#include <array>

namespace pc {
namespace {

// Lengths 3..258 and distances 1..32768 as a base and extra bits per code.
constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Code 4 has base 5 and one extra bit, so it stands for distance 5 or 6; code 5 starts at 7. Both
// distance tables are indexed by the same code.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// ---------------------------------------------------------------------------
// Reading.

class BitReader {
 public:
  // Only a reference is kept, so the vector must outlive the reader.
  explicit BitReader(const std::vector<uint8_t>& in) : in_(in) {}
  // False once past the end.
  bool bits(int count, uint32_t& value) {
    // A count of 0 succeeds with value 0 even at the end of the data, which the codes without
    // extra bits rely on.
    value = 0;
    for (int k = 0; k < count; ++k) {
      if (pos_ >= in_.size()) return false;
      // Bits leave each byte from the lowest up, and the first one read becomes the lowest bit of
      // value.
      value |= static_cast<uint32_t>((in_[pos_] >> bit_) & 1U) << k;
      if (++bit_ == 8) {
        bit_ = 0;
        ++pos_;
      }
    }
    return true;
  }
  void to_byte() {
    if (bit_ != 0) {
      bit_ = 0;
      ++pos_;
    }
  }
  std::size_t pos() const { return pos_; }
  // Moves without a bounds check and leaves bit_ alone; stored() aligns to a byte first and
  // compares lengths with the data's size itself.
  void skip(std::size_t n) { pos_ += n; }
  const std::vector<uint8_t>& in() const { return in_; }

 private:
  const std::vector<uint8_t>& in_;
  std::size_t pos_ = 0;
  int bit_ = 0;
};

// A canonical code: how many codes of each length, and the symbols in
// order of their codes.
struct Code {
  std::array<uint16_t, 16> counts{};
  std::vector<uint16_t> symbols;
};

// False when the lengths over-subscribe the code (an incomplete code is
// allowed, as the format allows a single distance code).
bool make_code(const uint8_t* lengths, int n, Code& code) {
  code.counts.fill(0);
  // Lengths must be 0 to 15 to stay inside counts; the callers' come from 3-bit fields, symbols
  // below 16 or the fixed table.
  for (int s = 0; s < n; ++s) ++code.counts[lengths[s]];
  code.counts[0] = 0;
  int left = 1;
  for (int len = 1; len < 16; ++len) {
    // left is the number of unused codes at this length. Lengths 1, 2, 2 give 2-1=1, then 2-2=0, a
    // full code; three codes of length 1 give 2-3=-1 and are refused.
    left = left * 2 - code.counts[len];
    if (left < 0) return false;
  }
  std::array<uint16_t, 16> offsets{};
  for (int len = 1; len < 15; ++len) offsets[len + 1] = offsets[len] + code.counts[len];
  code.symbols.assign(static_cast<std::size_t>(n), 0);
  // Going through the symbols in ascending order keeps those of equal length ascending, which is
  // how canonical codes are handed out.
  for (int s = 0; s < n; ++s) {
    if (lengths[s] != 0) code.symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
  }
  return true;
}

// The next symbol; -1 when the stream holds no such code, -2 when it ends.
constexpr int kNoCode = -1, kEnded = -2;
// Code bits arrive highest first, unlike the numbers bits() gathers, so they are read singly.
// first is the lowest code of the current length and index the place of its symbol. With the fixed
// literal code, 24 codes of 7 bits make first (0+24)<<1=48 and index 24 at length 8, so 00110000
// (48) gives symbols[24], the literal 0.
int decode(BitReader& r, const Code& code) {
  int value = 0, first = 0, index = 0;
  for (int len = 1; len < 16; ++len) {
    uint32_t b = 0;
    if (!r.bits(1, b)) return kEnded;
    value |= static_cast<int>(b);
    const int count = code.counts[len];
    if (value - first < count) return code.symbols[static_cast<std::size_t>(index + value - first)];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return kNoCode;
}

// The reader and the output carry on from block to block, so a distance may reach into an earlier
// block. A false from any block method means error is set and decoding must stop.
struct Inflater {
  BitReader r;
  std::size_t limit;
  std::string& out;
  std::string& error;

  bool fail(const char* why) {
    error = why;
    return false;
  }

  bool stored() {
    r.to_byte();
    const std::vector<uint8_t>& in = r.in();
    if (r.pos() + 4 > in.size()) return fail("the data ends early");
    const std::size_t p = r.pos();
    const unsigned len = in[p] | (in[p + 1] << 8);
    const unsigned nlen = in[p + 2] | (in[p + 3] << 8);
    // The length is followed by its complement: 5 comes with 0xFFFA.
    if ((len ^ 0xFFFFU) != nlen) return fail("not deflate data (a stored block's length)");
    r.skip(4);
    if (r.pos() + len > in.size()) return fail("the data ends early");
    // Checked before appending, so a block that would pass the limit adds nothing.
    if (out.size() + len > limit) return too_long();
    out.append(reinterpret_cast<const char*>(in.data() + r.pos()), len);
    r.skip(len);
    return true;
  }

  bool too_long() {
    error = "it decompresses to more than " + std::to_string(limit) + " bytes";
    return false;
  }

  bool codes(const Code& lit, const Code& dist) {
    for (;;) {
      const int symbol = decode(r, lit);
      if (symbol == kEnded) return fail("the data ends early");
      if (symbol < 0) return fail("not deflate data (a code)");
      if (symbol < 256) {
        if (out.size() >= limit) return too_long();
        out.push_back(static_cast<char>(symbol));
        continue;
      }
      // The end code is the only way out with success.
      if (symbol == 256) return true;
      const int l = symbol - 257;
      // The fixed code also has symbols 286 and 287, which would index past the 29 entries of the
      // length tables.
      if (l >= 29) return fail("not deflate data (a length)");
      uint32_t extra = 0;
      if (!r.bits(kLenExtra[l], extra)) return fail("the data ends early");
      // Symbol 266 gives l = 9, base 13 and one extra bit: a length of 13 or 14.
      const std::size_t length = kLenBase[l] + extra;
      const int d = decode(r, dist);
      if (d == kEnded) return fail("the data ends early");
      if (d < 0 || d >= 30) return fail("not deflate data (a distance)");
      if (!r.bits(kDistExtra[d], extra)) return fail("the data ends early");
      const std::size_t distance = kDistBase[d] + extra;
      if (distance > out.size()) return fail("not deflate data (a distance before the start)");
      if (out.size() + length > limit) return too_long();
      // Copied byte by byte because the source may overlap what is being written: distance 1 and
      // length 5 repeat the last byte five times. The index moves on because out grows with each
      // push.
      for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
  }

  bool fixed() {
    uint8_t lengths[288 + 30];
    for (int s = 0; s < 144; ++s) lengths[s] = 8;
    for (int s = 144; s < 256; ++s) lengths[s] = 9;
    for (int s = 256; s < 280; ++s) lengths[s] = 7;
    for (int s = 280; s < 288; ++s) lengths[s] = 8;
    for (int s = 0; s < 30; ++s) lengths[288 + s] = 5;
    Code lit, dist;
    // The results can be ignored: 24 codes of 7 bits, 152 of 8 and 112 of 9 fill the literal code
    // exactly, and 30 of the 32 five-bit distance codes are used. The two left over match nothing
    // in decode().
    make_code(lengths, 288, lit);
    make_code(lengths + 288, 30, dist);
    return codes(lit, dist);
  }

  bool dynamic() {
    uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!r.bits(5, hlit) || !r.bits(5, hdist) || !r.bits(4, hclen))
      return fail("the data ends early");
    const int nlit = static_cast<int>(hlit) + 257, ndist = static_cast<int>(hdist) + 1;
    // The 5-bit fields could ask for 288 and 32 codes; this bound also keeps the writes inside
    // lengths.
    if (nlit > 286 || ndist > 30) return fail("not deflate data (a code's size)");
    constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
    uint8_t clens[19] = {};
    // At most 15+4=19 lengths come, in kOrder's order; those not sent stay 0, meaning the symbol
    // is unused.
    for (uint32_t k = 0; k < hclen + 4; ++k) {
      uint32_t v = 0;
      if (!r.bits(3, v)) return fail("the data ends early");
      clens[kOrder[k]] = static_cast<uint8_t>(v);
    }
    Code lencode;
    if (!make_code(clens, 19, lencode)) return fail("not deflate data (a code)");
    uint8_t lengths[286 + 30] = {};
    int n = 0;
    // Literal and distance lengths form one sequence, so a repeat may run across the boundary
    // between them.
    while (n < nlit + ndist) {
      const int symbol = decode(r, lencode);
      if (symbol == kEnded) return fail("the data ends early");
      if (symbol < 0) return fail("not deflate data (a code)");
      if (symbol < 16) {
        lengths[n++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint32_t repeat = 0;
      uint8_t value = 0;
      // Symbol 16 repeats the previous length 3 to 6 times; 17 and 18 write 3 to 10 and 11 to 138
      // zeros.
      if (symbol == 16) {
        if (n == 0) return fail("not deflate data (a repeat with nothing before)");
        value = lengths[n - 1];
        if (!r.bits(2, repeat)) return fail("the data ends early");
        repeat += 3;
      } else if (symbol == 17) {
        if (!r.bits(3, repeat)) return fail("the data ends early");
        repeat += 3;
      } else {
        if (!r.bits(7, repeat)) return fail("the data ends early");
        repeat += 11;
      }
      if (n + static_cast<int>(repeat) > nlit + ndist) return fail("not deflate data (a repeat)");
      while (repeat-- > 0) lengths[n++] = value;
    }
    // Without a code for 256 the loop in codes() could not end the block successfully.
    if (lengths[256] == 0) return fail("not deflate data (no end code)");
    Code lit, dist;
    // The distance lengths start right after the nlit literal ones, not at a fixed place.
    if (!make_code(lengths, nlit, lit) || !make_code(lengths + nlit, ndist, dist)) {
      return fail("not deflate data (a code)");
    }
    return codes(lit, dist);
  }
};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-' || c == '+') return 62;
  if (c == '_' || c == '/') return 63;
  return -1;
}

}  // namespace

bool inflate_raw(const std::vector<uint8_t>& in, std::size_t limit, std::string& out,
                 std::string& error) {
  // After a failure, out may still hold what was decoded before it.
  out.clear();
  Inflater f{BitReader(in), limit, out, error};
  for (;;) {
    uint32_t last = 0, type = 0;
    if (!f.r.bits(1, last) || !f.r.bits(2, type)) return f.fail("the data ends early");
    bool ok = false;
    if (type == 0) {
      ok = f.stored();
    } else if (type == 1) {
      ok = f.fixed();
    } else if (type == 2) {
      ok = f.dynamic();
    } else {
      return f.fail("not deflate data (a block of an unknown kind)");
    }
    if (!ok) return false;
    if (last != 0) break;
  }
  // The unused bits of the last byte are passed over, so only whole bytes after it count as
  // trailing data.
  f.r.to_byte();
  if (f.r.pos() < in.size()) return f.fail("more bytes follow the deflate data");
  return true;
}

std::string base64url(const std::vector<uint8_t>& bytes) {
  std::string out;
  std::size_t k = 0;
  for (; k + 3 <= bytes.size(); k += 3) {
    const uint32_t v = (bytes[k] << 16) | (bytes[k + 1] << 8) | bytes[k + 2];
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  const std::size_t rest = bytes.size() - k;
  if (rest > 0) {
    // One left-over byte gives two characters, two give three: FB FF becomes FBFF00, whose first
    // three sextets 62, 63, 60 write "-_8".
    uint32_t v = bytes[k] << 16;
    if (rest == 2) v |= bytes[k + 1] << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    if (rest == 2) out.push_back(kAlphabet[(v >> 6) & 63]);
  }
  return out;
}

bool from_base64url(std::string_view text, std::vector<uint8_t>& bytes) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A single left-over character carries 6 bits, too few for a byte. This refusal leaves bytes
  // untouched, while a bad character found later leaves the part already decoded.
  if (text.size() % 4 == 1) return false;
  bytes.clear();
  uint32_t acc = 0;
  int held = 0;
  for (const char c : text) {
    const int v = sextet(c);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      // The cast keeps just the 8 wanted bits, so older ones may stay in acc. "QQ" is 16, 16: acc
      // is 1040 with 12 bits held, and 1040 >> 4 gives 0x41. The 4 bits left at the end are
      // dropped.
      bytes.push_back(static_cast<uint8_t>(acc >> held));
    }
  }
  return true;
}

}  // namespace pc
