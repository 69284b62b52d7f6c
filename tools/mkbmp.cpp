// mkbmp: turns the text art of data/sprites.txt into VELNOX.BMP, and prints a
// VELNOX.BMP back as text art.
//
//   mkbmp ART.txt OUT.BMP    build the picture file
//   mkbmp --print FILE.BMP   print a picture file as text art
//
// The text art holds five pictures in the order of the sprite table, each a
// line with its name followed by 16 rows of 16 pixels: '.' colour 0 (black,
// transparent under XOR and OR), '1' light green, '2' light red, '3' yellow.
// Lines starting with '#' and blank lines are ignored.
//
// The game reads VELNOX.BMP in text mode, where a byte 13 is dropped and a
// byte 26 ends the data, so a picture set that would put either value into
// the file is refused, naming the picture, row and pixels to change.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 5;
constexpr int kSide = 16;
constexpr int kRowBytes = 4;
constexpr int kRecordBytes = 70;
constexpr int kFileBytes = kImages * kRecordBytes;
constexpr int kHeaderBytes = 4;
constexpr uint8_t kSpare = 0;  // the two spare bytes of each record

const char* const kNames[kImages] = {"ship", "enemy", "powerup", "extralife", "bonus"};
const char kPixelChars[4] = {'.', '1', '2', '3'};

using Picture = std::array<std::array<uint8_t, kSide>, kSide>;  // [row][column]

struct ArtPicture {
  Picture pixels{};
  std::array<int, kSide> lines{};  // line of the art file for each row
};

int pixel_value(char c) {
  for (int v = 0; v < 4; ++v) {
    if (kPixelChars[v] == c) return v;
  }
  return -1;
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Reads the text art; false (with a message) on any fault of the file.
bool parse_art(const std::string& path, std::array<ArtPicture, kImages>& out) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    return false;
  }
  int image = -1;   // picture being read
  int row = kSide;  // rows read of it
  int line_no = 0;
  std::string raw;
  while (std::getline(in, raw)) {
    ++line_no;
    const std::string text = trim(raw);
    if (text.empty() || text[0] == '#') continue;
    if (row < kSide) {
      if (text.size() != kSide) {
        std::cerr << path << ":" << line_no << ": row " << row << " of '" << kNames[image]
                  << "' has " << text.size() << " pixels, a row has 16\n";
        return false;
      }
      for (int col = 0; col < kSide; ++col) {
        const int v = pixel_value(text[static_cast<std::size_t>(col)]);
        if (v < 0) {
          std::cerr << path << ":" << line_no << ": row " << row << " of '" << kNames[image]
                    << "', column " << col << ": '" << text[static_cast<std::size_t>(col)]
                    << "' is not a pixel (use . 1 2 3)\n";
          return false;
        }
        out[static_cast<std::size_t>(image)]
            .pixels[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
            static_cast<uint8_t>(v);
      }
      out[static_cast<std::size_t>(image)].lines[static_cast<std::size_t>(row)] = line_no;
      ++row;
      continue;
    }
    // A name line starts the next picture.
    ++image;
    if (image >= kImages) {
      std::cerr << path << ":" << line_no << ": more than five pictures\n";
      return false;
    }
    if (text != kNames[image]) {
      std::cerr << path << ":" << line_no << ": expected the picture '" << kNames[image]
                << "' (image " << image << "), found '" << text << "'\n";
      return false;
    }
    row = 0;
  }
  if (image >= 0 && row < kSide) {
    std::cerr << path << ": ends in row " << row << " of '" << kNames[image] << "'\n";
    return false;
  }
  if (image < kImages - 1) {
    std::cerr << path << ": the picture '" << kNames[image + 1] << "' is missing\n";
    return false;
  }
  return true;
}

// Packs one row: four pixels a byte, the leftmost in the high bits.
uint8_t pack(const std::array<uint8_t, kSide>& row, int byte) {
  unsigned v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 2) | row[static_cast<std::size_t>(byte * 4 + k)];
  return static_cast<uint8_t>(v);
}

void put_word(std::vector<uint8_t>& out, unsigned w) {
  out.push_back(static_cast<uint8_t>(w & 0xFF));
  out.push_back(static_cast<uint8_t>(w >> 8));
}

std::string pixels_text(const std::array<uint8_t, kSide>& row, int byte) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += kPixelChars[row[static_cast<std::size_t>(byte * 4 + k)]];
  return s;
}

int build(const std::string& art_path, const std::string& out_path) {
  std::array<ArtPicture, kImages> art;
  if (!parse_art(art_path, art)) return 1;

  std::vector<uint8_t> file;
  bool refused = false;
  for (int k = 0; k < kImages; ++k) {
    put_word(file, kSide - 1);
    put_word(file, kSide - 1);
    for (int r = 0; r < kSide; ++r) {
      const auto& row = art[static_cast<std::size_t>(k)].pixels[static_cast<std::size_t>(r)];
      for (int b = 0; b < kRowBytes; ++b) {
        const uint8_t v = pack(row, b);
        if (v == 13 || v == 26) {
          std::cerr << art_path << ":"
                    << art[static_cast<std::size_t>(k)].lines[static_cast<std::size_t>(r)]
                    << ": picture '" << kNames[k] << "' (image " << k << "), row " << r
                    << ", pixels " << b * 4 << ".." << b * 4 + 3 << " \"" << pixels_text(row, b)
                    << "\" make byte " << static_cast<int>(v) << " (file offset " << file.size()
                    << "), which the text-mode read "
                    << (v == 13 ? "drops" : "takes as the end of the data")
                    << "; change one of these four pixels\n";
          refused = true;
        }
        file.push_back(v);
      }
    }
    file.push_back(kSpare);
    file.push_back(kSpare);
  }
  if (refused) return 1;
  if (file.size() != static_cast<std::size_t>(kFileBytes)) {
    std::cerr << "internal error: " << file.size() << " bytes\n";
    return 1;
  }
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::cerr << out_path << ": cannot be written\n";
    return 1;
  }
  return 0;
}

int print(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    return 1;
  }
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (file.size() != static_cast<std::size_t>(kFileBytes)) {
    std::cerr << path << ": " << file.size() << " bytes, a picture file has " << kFileBytes << "\n";
    return 1;
  }
  std::cout << "# " << path << "\n"
            << "# '.' colour 0 (black), '1' light green, '2' light red, '3' yellow\n";
  for (int k = 0; k < kImages; ++k) {
    const uint8_t* rec = file.data() + k * kRecordBytes;
    const unsigned w = rec[0] | (rec[1] << 8);
    const unsigned h = rec[2] | (rec[3] << 8);
    std::cout << "\n";
    if (w != kSide - 1 || h != kSide - 1) {
      std::cout << "# header words " << w << " and " << h << ", not 15 and 15\n";
    }
    std::cout << kNames[k] << "\n";
    for (int r = 0; r < kSide; ++r) {
      std::string line;
      for (int b = 0; b < kRowBytes; ++b) {
        const unsigned v = rec[kHeaderBytes + r * kRowBytes + b];
        for (int p = 3; p >= 0; --p) line += kPixelChars[(v >> (2 * p)) & 3];
      }
      std::cout << line << "\n";
    }
  }
  return 0;
}

void usage() {
  std::cerr << "usage: mkbmp ART.txt OUT.BMP\n"
               "       mkbmp --print FILE.BMP\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--print") == 0) return print(argv[2]);
  if (argc == 3 && argv[1][0] != '-') return build(argv[1], argv[2]);
  usage();
  return 2;
}
