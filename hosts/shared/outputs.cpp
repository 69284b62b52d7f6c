// Output files: the open that does not hang on a FIFO, the whole write, and
// files of whole lines.
#include "hosts/shared/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "hosts/shared/stop.h"

namespace pc {

int open_output(const std::string& path, bool truncate, std::string& why) {
  why.clear();
  // Non-blocking first: on a FIFO with no reader the open fails at once
  // (ENXIO) instead of waiting for one; the flag is cleared afterwards.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (truncate ? O_TRUNC : 0);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR && !stop_requested());
  if (fd < 0) {
    if (errno == ENXIO) why = " (a FIFO with no reader)";
    if (errno == EISDIR) why = " (a folder)";
    return -1;
  }
  const int now = ::fcntl(fd, F_GETFL);
  if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {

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
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::string pattern = path.substr(0, name);
  pattern.push_back('.');
  pattern.append(path, name, std::string::npos);
  pattern.append(".XXXXXX");
  return pattern;
}

}  // namespace

int open_beside(const std::string& path, std::string& temp, std::string& target) {
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  target = rename_target(path);
  std::string name = beside_pattern(target);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  mode_t mode = old.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  (void)::fchmod(fd, mode);
  temp = name;
  return fd;
}

bool finish_beside(std::string& temp, const std::string& target, bool keep) {
  if (temp.empty()) return false;
  const bool kept = keep && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!kept) ::unlink(temp.c_str());
  temp.clear();
  return kept;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR && !stop_requested()) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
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
  struct stat info {};
  regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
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
  if (regular_ && fd_ >= 0) (void)!::ftruncate(fd_, static_cast<off_t>(written_));
  if (!said_) std::fprintf(stderr, "velnox: %s: cannot write %s\n", shown(path_).c_str(), what_);
  said_ = true;
}

bool LineFile::close() {
  if (fd_ < 0) return !failed_;
  flush();
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 && !failed_) fail();
  return !failed_;
}

}  // namespace pc
