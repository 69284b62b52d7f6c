// Output files: the open that does not hang on a FIFO, the whole write, and
// files of whole lines.
#include "hosts/shared/outputs.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "hosts/shared/outputs_system.h"

namespace pc {

// The file a write beside `path` and a rename replace: `path`, or what it
// names when it is a symbolic link.
std::string rename_target(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path at(path);
  std::error_code ec;
  // A chain of links is followed a little way; a loop is left as it is.
  for (int k = 0; k < 16 && fs::is_symlink(at, ec); ++k) {
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return at.string();
}

// The pattern for mkstemp of a hidden file beside `path`: DIR/.NAME.XXXXXX
std::string beside_pattern(const std::string& path) {
  const std::size_t slash = path.find_last_of(kPathSeparators);
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::string pattern = path.substr(0, name);
  pattern.push_back('.');
  pattern.append(path, name, std::string::npos);
  pattern.append(".XXXXXX");
  return pattern;
}

std::string shown(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c != 127) {
      out.push_back(ch);
      continue;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

LineFile::~LineFile() { close(); }

bool LineFile::open(const std::string& path, const char* what, bool each_line,
                    std::string& error) {
  close();
  std::string why;
  fd_ = open_output(path, true, why);
  if (fd_ < 0) {
    error = shown(path) + ": cannot write " + what + why;
    return false;
  }
  regular_ = is_regular_output(fd_);
  path_ = path;
  what_ = what;
  each_line_ = each_line;
  failed_ = false;
  said_ = false;
  written_ = 0;
  held_.clear();
  return true;
}

void LineFile::write(std::string_view lines) {
  if (fd_ < 0 || failed_) return;
  held_.append(lines);
  if (each_line_ || held_.size() >= kBlock) flush();
}

void LineFile::flush() {
  if (fd_ < 0 || failed_ || held_.empty()) return;
  if (!write_all(fd_, held_.data(), held_.size())) {
    fail();
    return;
  }
  written_ += held_.size();
  held_.clear();
}

// A write failed: the file keeps its whole lines (what reached it of the
// block that failed is taken away), and nothing more is written.
void LineFile::fail() {
  failed_ = true;
  held_.clear();
  if (regular_ && fd_ >= 0) (void)cut_output(fd_, written_);
  if (!said_) std::fprintf(stderr, "velnox: %s: cannot write %s\n", shown(path_).c_str(), what_);
  said_ = true;
}

bool LineFile::close() {
  if (fd_ < 0) return !failed_;
  flush();
  const bool closed = close_output(fd_);
  fd_ = -1;
  if (!closed && !failed_) fail();
  return !failed_;
}

}  // namespace pc
