// Deflate without a library: LZ77 matches found through hash chains with
// lazy matching, then one block with Huffman codes made for them (dynamic
// codes, none over 15 bits). The PNG writer's image data and the replays'
// links are compressed here.
#include "hosts/shared/deflate.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <queue>

namespace pc {
namespace {

// ---------------------------------------------------------------------------
// The zlib stream's checksum.

uint32_t adler32(std::span<const uint8_t> data) {
  // 5552 bytes is the most that can be summed before the modulo overflows.
  constexpr std::size_t kRun = 5552;
  uint32_t a = 1, b = 0;
  for (std::size_t pos = 0; pos < data.size();) {
    const std::size_t end = std::min(data.size(), pos + kRun);
    for (; pos < end; ++pos) {
      a += data[pos];
      b += a;
    }
    a %= 65521U;
    b %= 65521U;
  }
  return (b << 16) | a;
}

// ---------------------------------------------------------------------------
// LZ77: literals and (length, distance) matches.

constexpr int kMinMatch = 3, kMaxMatch = 258;
constexpr int kWindow = 32768;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 64;  // candidates tried for each position

struct Token {
  uint16_t value;     // a literal byte, or a match's length
  uint16_t distance;  // 0 for a literal
};

uint32_t hash3(const uint8_t* p) {
  const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  return (v * 2654435761U) >> (32 - kHashBits);
}

struct Match {
  int length;  // 0 when there is none of kMinMatch bytes
  std::size_t distance;
};

// Literals and matches for `data`. Each position's longest match is looked
// for among the last kMaxChain positions that began with the same three
// bytes; a match is put off by one byte when the next byte begins a longer
// one (lazy matching), unless it is long enough already.
std::vector<Token> find_matches(std::span<const uint8_t> data) {
  constexpr int kLongEnough = 32;
  const std::size_t n = data.size();
  const uint8_t* d = data.data();
  std::vector<int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<int64_t> prev(kWindow, -1);
  std::vector<Token> tokens;
  tokens.reserve(n / 8 + 16);
  auto insert = [&](std::size_t i) {
    if (i + kMinMatch > n) return;
    const uint32_t h = hash3(d + i);
    prev[i & (kWindow - 1)] = head[h];
    head[h] = static_cast<int64_t>(i);
  };
  auto longest = [&](std::size_t i) {
    Match best{0, 0};
    if (i + kMinMatch > n) return best;
    const auto limit = static_cast<int>(std::min<std::size_t>(kMaxMatch, n - i));
    int64_t c = head[hash3(d + i)];
    for (int tries = 0; c >= 0 && tries < kMaxChain; ++tries) {
      const auto cand = static_cast<std::size_t>(c);
      if (i - cand > kWindow) break;
      // A candidate can only be longer if it matches at the best length.
      const auto at = static_cast<std::size_t>(best.length);
      if (d[cand + at] == d[i + at]) {
        int len = 0;
        while (len < limit &&
               d[cand + static_cast<std::size_t>(len)] == d[i + static_cast<std::size_t>(len)])
          ++len;
        if (len > best.length) {
          best = {len, i - cand};
          if (len == limit) break;
        }
      }
      const int64_t next = prev[cand & (kWindow - 1)];
      if (next >= c) break;  // the slot was taken by a newer position
      c = next;
    }
    if (best.length < kMinMatch) best = {0, 0};
    return best;
  };
  std::size_t i = 0;
  Match m = longest(0);
  while (i < n) {
    if (m.length == 0) {
      tokens.push_back({d[i], 0});
      insert(i);
      m = longest(++i);
      continue;
    }
    insert(i);
    if (m.length < kLongEnough) {
      const Match next = longest(i + 1);
      if (next.length > m.length) {
        tokens.push_back({d[i], 0});
        ++i;
        m = next;
        continue;
      }
    }
    tokens.push_back({static_cast<uint16_t>(m.length), static_cast<uint16_t>(m.distance)});
    for (int k = 1; k < m.length; ++k) insert(i + static_cast<std::size_t>(k));
    i += static_cast<std::size_t>(m.length);
    m = longest(i);
  }
  return tokens;
}

// ---------------------------------------------------------------------------
// Deflate's alphabets.

constexpr int kEndOfBlock = 256;
constexpr int kLitLenCodes = 286, kDistanceCodes = 30, kLengthCodes = 19;

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code length code's lengths are sent.
constexpr std::array<uint8_t, kLengthCodes> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// The code (index into the base tables) of a length 3..258 or a distance.
template <std::size_t N>
int code_of(const std::array<uint16_t, N>& base, int value) {
  const auto it = std::upper_bound(base.begin(), base.end(), value);
  return static_cast<int>(it - base.begin()) - 1;
}

// ---------------------------------------------------------------------------
// Huffman codes.

// Code lengths for the symbols' frequencies, none over `limit` bits, 0 for
// symbols never used. At least two symbols get a code, so that every code
// is complete (a decoder may refuse a lone code of one bit).
std::vector<uint8_t> code_lengths(std::vector<uint32_t> freq, int limit) {
  const std::size_t n = freq.size();
  auto used = static_cast<std::size_t>(
      std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f != 0; }));
  for (std::size_t s = 0; s < n && used < 2; ++s) {
    if (freq[s] == 0) {
      freq[s] = 1;
      ++used;
    }
  }
  std::vector<uint8_t> lengths(n, 0);
  for (;;) {
    // The tree: leaves 0..n-1, inner nodes after them; a node's parent.
    struct Node {
      uint64_t weight;
      int id;
      bool operator>(const Node& o) const {
        return weight != o.weight ? weight > o.weight : id > o.id;
      }
    };
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    std::vector<int> parent(2 * n, -1);
    for (std::size_t s = 0; s < n; ++s) {
      if (freq[s] != 0) queue.push({freq[s], static_cast<int>(s)});
    }
    int next = static_cast<int>(n);
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[static_cast<std::size_t>(a.id)] = next;
      parent[static_cast<std::size_t>(b.id)] = next;
      queue.push({a.weight + b.weight, next++});
    }
    int longest = 0;
    for (std::size_t s = 0; s < n; ++s) {
      if (freq[s] == 0) continue;
      int depth = 0;
      for (int p = parent[s]; p >= 0; p = parent[static_cast<std::size_t>(p)]) ++depth;
      lengths[s] = static_cast<uint8_t>(std::min(depth, 255));
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return lengths;
    // Too deep: flatter frequencies give a shallower tree; all equal, the
    // tree is balanced, which every limit used here allows.
    for (uint32_t& f : freq) {
      if (f != 0) f = (f >> 1) | 1U;
    }
  }
}

// The canonical codes of the lengths, bit-reversed for deflate's bit order.
std::vector<uint16_t> canonical_codes(const std::vector<uint8_t>& lengths) {
  std::array<uint16_t, 16> count{}, next{};
  for (const uint8_t len : lengths) ++count[len];
  count[0] = 0;
  uint16_t code = 0;
  for (std::size_t bits = 1; bits < 16; ++bits) {
    code = static_cast<uint16_t>((code + count[bits - 1]) << 1);
    next[bits] = code;
  }
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    const uint16_t c = next[static_cast<std::size_t>(len)]++;
    uint16_t reversed = 0;
    for (int b = 0; b < len; ++b)
      reversed = static_cast<uint16_t>(reversed | (((c >> b) & 1U) << (len - 1 - b)));
    codes[s] = reversed;
  }
  return codes;
}

// Bits into bytes, least significant bit first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t bits, int count) {
    acc_ |= static_cast<uint64_t>(bits) << fill_;
    fill_ += count;
    while (fill_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  void flush() {
    if (fill_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    fill_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int fill_ = 0;
};

// A run of code lengths in the code length alphabet: a length (0..15), or
// 16 (repeat the last 3..6 times), 17 (3..10 zeros), 18 (11..138 zeros),
// with the extra bits' value.
struct LengthItem {
  uint8_t symbol, extra;
};

std::vector<LengthItem> run_lengths(const std::vector<uint8_t>& lengths) {
  std::vector<LengthItem> items;
  for (std::size_t i = 0; i < lengths.size();) {
    const uint8_t len = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == len) ++run;
    i += run;
    if (len == 0) {
      while (run >= 11) {
        const std::size_t k = std::min<std::size_t>(run, 138);
        items.push_back({18, static_cast<uint8_t>(k - 11)});
        run -= k;
      }
      if (run >= 3) {
        items.push_back({17, static_cast<uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      items.push_back({len, 0});
      --run;
      while (run >= 3) {
        const std::size_t k = std::min<std::size_t>(run, 6);
        items.push_back({16, static_cast<uint8_t>(k - 3)});
        run -= k;
      }
    }
    for (; run > 0; --run) items.push_back({len, 0});
  }
  return items;
}

// One final deflate block with dynamic Huffman codes.
void deflate_block(const std::vector<Token>& tokens, BitWriter& bits) {
  std::vector<uint32_t> lit_freq(kLitLenCodes, 0), dist_freq(kDistanceCodes, 0);
  for (const Token& t : tokens) {
    if (t.distance == 0) {
      ++lit_freq[t.value];
    } else {
      ++lit_freq[static_cast<std::size_t>(257 + code_of(kLengthBase, t.value))];
      ++dist_freq[static_cast<std::size_t>(code_of(kDistanceBase, t.distance))];
    }
  }
  lit_freq[kEndOfBlock] = 1;
  const std::vector<uint8_t> lit_len = code_lengths(lit_freq, 15);
  const std::vector<uint8_t> dist_len = code_lengths(dist_freq, 15);
  const std::vector<uint16_t> lit_code = canonical_codes(lit_len);
  const std::vector<uint16_t> dist_code = canonical_codes(dist_len);

  // Both tables' lengths, trailing unused codes left out, as one sequence.
  std::size_t n_lit = kLitLenCodes, n_dist = kDistanceCodes;
  while (n_lit > 257 && lit_len[n_lit - 1] == 0) --n_lit;
  while (n_dist > 1 && dist_len[n_dist - 1] == 0) --n_dist;
  std::vector<uint8_t> all(lit_len.begin(), lit_len.begin() + static_cast<std::ptrdiff_t>(n_lit));
  all.insert(all.end(), dist_len.begin(), dist_len.begin() + static_cast<std::ptrdiff_t>(n_dist));
  const std::vector<LengthItem> items = run_lengths(all);
  std::vector<uint32_t> len_freq(kLengthCodes, 0);
  for (const LengthItem& item : items) ++len_freq[item.symbol];
  const std::vector<uint8_t> len_len = code_lengths(len_freq, 7);
  const std::vector<uint16_t> len_code = canonical_codes(len_len);
  std::size_t n_len = kLengthCodes;
  while (n_len > 4 && len_len[kLengthOrder[n_len - 1]] == 0) --n_len;

  bits.put(1, 1);  // the final block
  bits.put(2, 2);  // dynamic Huffman codes
  bits.put(static_cast<uint32_t>(n_lit - 257), 5);
  bits.put(static_cast<uint32_t>(n_dist - 1), 5);
  bits.put(static_cast<uint32_t>(n_len - 4), 4);
  for (std::size_t k = 0; k < n_len; ++k) bits.put(len_len[kLengthOrder[k]], 3);
  constexpr std::array<int, 3> kRepeatBits = {2, 3, 7};  // of symbols 16, 17, 18
  for (const LengthItem& item : items) {
    bits.put(len_code[item.symbol], len_len[item.symbol]);
    if (item.symbol >= 16)
      bits.put(item.extra, kRepeatBits[static_cast<std::size_t>(item.symbol - 16)]);
  }

  for (const Token& t : tokens) {
    if (t.distance == 0) {
      bits.put(lit_code[t.value], lit_len[t.value]);
      continue;
    }
    const auto lc = static_cast<std::size_t>(code_of(kLengthBase, t.value));
    bits.put(lit_code[257 + lc], lit_len[257 + lc]);
    bits.put(static_cast<uint32_t>(t.value - kLengthBase[lc]), kLengthExtra[lc]);
    const auto dc = static_cast<std::size_t>(code_of(kDistanceBase, t.distance));
    bits.put(dist_code[dc], dist_len[dc]);
    bits.put(static_cast<uint32_t>(t.distance - kDistanceBase[dc]), kDistanceExtra[dc]);
  }
  bits.put(lit_code[kEndOfBlock], lit_len[kEndOfBlock]);
}

// The most significant byte first, as zlib's checksum is written.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

std::vector<uint8_t> deflate_raw(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  BitWriter bits(out);
  deflate_block(find_matches(data), bits);
  bits.flush();
  return out;
}

std::vector<uint8_t> deflate_raw(std::string_view data) {
  return deflate_raw(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

std::vector<uint8_t> zlib_compress(std::span<const uint8_t> data) {
  std::vector<uint8_t> out = {0x78, 0x9C};  // deflate, 32 KB window
  const std::vector<uint8_t> block = deflate_raw(data);
  out.insert(out.end(), block.begin(), block.end());
  put32(out, adler32(data));
  return out;
}

}  // namespace pc
