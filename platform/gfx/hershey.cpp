// The .jhf reader, the font search path and the font cache.
#include "platform/gfx/hershey.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "platform/gfx/gfx.h"
#include "platform/gfx/system_paths.h"

namespace gfx::hershey {

namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;  // real files are about 10 KB

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// A fixed-width number field: digits with optional leading blanks.
bool read_field(std::string_view field, int& value) {
  value = 0;
  bool digits = false;
  for (char c : field) {
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    digits = true;
  }
  return digits;
}

// One glyph record starting at `p`, which is at the start of a line.
// Its pairs may run on over line ends, which are skipped.
bool read_glyph(std::string_view text, std::size_t& p, Font& font, Glyph& g) {
  std::size_t eol = p;
  while (eol < text.size() && !is_line_end(text[eol])) ++eol;
  if (eol - p < 8) return false;
  int number = 0, count = 0;
  if (!read_field(text.substr(p, 5), number) || !read_field(text.substr(p + 5, 3), count) ||
      count < 1)
    return false;
  p += 8;
  g.first = static_cast<uint32_t>(font.points.size());
  for (int k = 0; k < count; ++k) {
    char pair[2];
    for (char& c : pair) {
      while (p < text.size() && is_line_end(text[p])) ++p;
      if (p >= text.size()) return false;
      c = text[p++];
      if (c < ' ' || c > '~') return false;
    }
    if (k == 0) {
      g.left = static_cast<int16_t>(pair[0] - 'R');
      g.right = static_cast<int16_t>(pair[1] - 'R');
      if (g.right < g.left) return false;
    } else if (pair[0] == ' ' && pair[1] == 'R') {
      font.points.push_back({kPenUp, 0});
    } else {
      font.points.push_back(
          {static_cast<int8_t>(pair[0] - 'R'), static_cast<int8_t>(pair[1] - 'R')});
    }
  }
  g.count = static_cast<uint32_t>(font.points.size()) - g.first;
  g.present = true;
  // Whatever follows the pairs on their last line is not part of the glyph.
  while (p < text.size() && !is_line_end(text[p])) ++p;
  return true;
}

bool blank_line(std::string_view text, std::size_t p) {
  for (; p < text.size() && !is_line_end(text[p]); ++p)
    if (text[p] != ' ' && text[p] != '\t') return false;
  return true;
}

std::string g_path;
bool g_path_set = false;

enum class State { kUntried, kLoaded, kFailed };
struct Slot {
  State state = State::kUntried;
  std::unique_ptr<Font> font;
};
std::array<Slot, 5> g_fonts;

std::string search_path() {
  if (g_path_set) return g_path;
  const char* env = std::getenv("VELNOX_FONT_PATH");
  if (env != nullptr && *env != '\0') return env;
#ifdef VELNOX_FONTS_BESIDE_PROGRAM
  // A copy unpacked anywhere (the Windows zip) carries its fonts beside it.
  return program_folder();
#else
  return VELNOX_HERSHEY_DIR;
#endif
}

bool read_file(const std::string& path, std::string& out) {
  // Only a regular file is a font: a FIFO would block the open, a device
  // never end.
  std::error_code regular;
  if (!std::filesystem::is_regular_file(path, regular)) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  // Read in chunks, so the text takes the file's size and no more. A read
  // that fails (a folder where the file should be) means that font cannot
  // be read. No more than one chunk past the limit is read, so an endless
  // file costs nothing either. (Plain C files: the streams would bring the
  // whole locale machinery into the page's build.)
  out.clear();
  char chunk[16384];
  while (out.size() <= kMaxFileBytes) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, in);
    out.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  return !failed && out.size() <= kMaxFileBytes;
}

// A font from .jhf text, as the cache keeps it: nullptr for a text the
// reader refuses or one longer than a font file may be.
std::unique_ptr<Font> from_text(std::string_view text) {
  if (text.size() > kMaxFileBytes) return nullptr;
  auto font = std::make_unique<Font>();
  if (!parse_jhf(text, *font)) return nullptr;
  return font;
}

// Walks the search path's folders in order, handing `take` the path of
// `name` in each one (empty entries skipped) until it returns true; false
// when none did.
template <typename Take>
bool find_in_path(const char* name, Take&& take) {
  const std::string folders = search_path();
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(kFolderListSeparator, start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (!folder.empty() && take(folder + "/" + name)) return true;
  }
  return false;
}

std::unique_ptr<Font> load(int number) {
  std::string text;
  // The first file read is the font; a broken one is not passed over.
  const bool read = find_in_path(
      file_name(number), [&text](const std::string& path) { return read_file(path, text); });
  return read ? from_text(text) : nullptr;
}

}  // namespace

bool parse_jhf(std::string_view text, Font& out) {
  out = Font{};
  std::size_t p = 0;
  int next = 0;
  while (p < text.size()) {
    if (is_line_end(text[p])) {
      ++p;
      continue;
    }
    if (blank_line(text, p)) {
      while (p < text.size() && !is_line_end(text[p])) ++p;
      continue;
    }
    Glyph g;
    if (!read_glyph(text, p, out, g)) return false;
    if (next < kGlyphs) out.glyphs[static_cast<std::size_t>(next)] = g;
    ++next;
  }
  if (next < '~' - kFirstChar + 1) return false;

  const Glyph* h = out.glyph('H');
  bool ink = false;
  for (uint32_t k = 0; k < h->count; ++k) {
    const Point pt = out.points[h->first + k];
    if (pt.x == kPenUp) continue;
    if (!ink || pt.y < out.cap_top) out.cap_top = pt.y;
    if (!ink || pt.y > out.baseline) out.baseline = pt.y;
    ink = true;
  }
  return ink && out.baseline > out.cap_top;
}

const char* file_name(int font) {
  switch (font) {
    case kTriplexFont:
      return "rowmant.jhf";
    case kSmallFont:
      return "rowmans.jhf";
    case kSansSerifFont:
      return "futural.jhf";
    case kGothicFont:
      return "gothiceng.jhf";
    default:
      return nullptr;
  }
}

const Font* font(int number) {
  if (file_name(number) == nullptr) return nullptr;
  Slot& slot = g_fonts[static_cast<std::size_t>(number)];
  if (slot.state == State::kUntried) {
    slot.font = load(number);
    slot.state = slot.font ? State::kLoaded : State::kFailed;
  }
  return slot.font.get();
}

const Font* load_font(int number, std::string_view text) {
  if (file_name(number) == nullptr) return nullptr;
  Slot& slot = g_fonts[static_cast<std::size_t>(number)];
  slot.font = from_text(text);
  slot.state = slot.font ? State::kLoaded : State::kFailed;
  return slot.font.get();
}

std::string font_file(int number) {
  const char* name = file_name(number);
  if (name == nullptr) return {};
  std::string found;
  find_in_path(name, [&found](const std::string& path) {
    std::error_code regular;
    if (!std::filesystem::is_regular_file(path, regular)) return false;
    found = path;
    return true;
  });
  return found;
}

}  // namespace gfx::hershey

namespace gfx {

void set_font_path(const char* folders) {
  hershey::g_path_set = folders != nullptr;
  hershey::g_path = folders != nullptr ? folders : "";
  for (auto& slot : hershey::g_fonts) slot = {};
}

}  // namespace gfx
