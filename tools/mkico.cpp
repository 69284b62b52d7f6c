// mkico: packs PNG icons into one Windows .ico file (PNG entries, which
// Windows reads since Vista), for the program's icon resource.
//
//   mkico OUT.ico ICON.png...
//
// Each PNG's size is read from its header; sides up to 256.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Loads and checks the PNGs named on the command line before writing anything, then builds the
// icon file in one byte vector: a 6-byte header, a 16-byte entry per image, then the PNG bytes
// unchanged. The helpers bridge two byte orders, as PNG stores numbers high byte first and ICO low
// byte first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
uint32_t be32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkico OUT.ico ICON.png...\n");
    return 2;
  }
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::vector<uint8_t>> icons;
  for (int k = 2; k < argc; ++k) {
    std::ifstream in(argv[k], std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the vector empty and fails here too; the size also
    // covers the header reads below, which end at byte 23.
    bool ok = png.size() > 24;
    for (std::size_t b = 0; ok && b < 8; ++b) ok = png[b] == kSignature[b];
    ok = ok && be32(png, 12) == 0x49484452 && be32(png, 16) >= 1 && be32(png, 16) <= 256 &&
         be32(png, 20) >= 1 && be32(png, 20) <= 256;
    if (!ok) {
      std::fprintf(stderr, "mkico: %s: not a PNG of a side up to 256\n", argv[k]);
      return 1;
    }
    icons.push_back(std::move(png));
  }
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // an icon
  put16(out, static_cast<uint32_t>(icons.size()));
  // Image data follows the last entry: with two icons the first PNG starts at 6 + 32 = 38.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(icons.size());
  for (const auto& png : icons) {
    out.push_back(static_cast<uint8_t>(be32(png, 16) & 0xFF));  // 256 is written 0
    out.push_back(static_cast<uint8_t>(be32(png, 20) & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 32);  // bits a pixel
    put32(out, static_cast<uint32_t>(png.size()));
    put32(out, offset);
    offset += static_cast<uint32_t>(png.size());
  }
  // Must keep the order of the entries, whose offsets were summed in it.
  for (const auto& png : icons) out.insert(out.end(), png.begin(), png.end());
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // Flushing brings out a late write error before the exit status is chosen; a failed open ends
  // here too.
  if (!file.flush()) {
    std::fprintf(stderr, "mkico: %s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
