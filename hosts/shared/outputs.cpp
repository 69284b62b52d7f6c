// Output files: the open that does not hang on a FIFO, the whole write, and
// files of whole lines.
#include "hosts/shared/outputs.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "hosts/shared/file_system.h"
#include "hosts/shared/path_names.h"
#include "hosts/shared/stop.h"

namespace pc {

std::string because(int error) { return " (" + fsys::reason(error) + ")"; }

namespace {

constexpr int kStandardOutput = 1;

std::string open_why(int error) {
  if (error == ENXIO) return " (a FIFO with no reader)";
  if (error == EISDIR) return " (a folder)";
  return because(error);
}

}  // namespace

int open_output(const std::string& path, bool truncate, std::string& why) {
  why.clear();
  // Non-blocking: on a FIFO with no reader the open fails at once (ENXIO)
  // instead of waiting for one; the flag is cleared afterwards.
  const int fd = fsys::open_write(path, truncate);
  if (fd < 0) {
    why = open_why(errno);
    return -1;
  }
  if (!fsys::set_blocking(fd)) {
    why = because(errno);
    fsys::close(fd);
    return -1;
  }
  return fd;
}

bool is_shot_name(const std::string& name) {
  constexpr std::size_t kDigits = 3;
  if (name.size() < kDigits + 4 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
  for (std::size_t k = 0; k + 4 < name.size(); ++k) {
    if (std::isdigit(static_cast<unsigned char>(name[k])) == 0) return false;
  }
  return true;
}

int standard_output() {
  static const int fd = [] {
    const int own = fsys::own_stream(kStandardOutput);
    return own >= 0 ? own : kStandardOutput;
  }();
  return fd;
}

bool is_standard_output(const std::string& path) {
  if (path == "-") return true;
  const fsys::Info out = fsys::info(kStandardOutput);
  if (out.kind == fsys::Kind::kMissing) return false;
  const fsys::Info at = fsys::info(path);
  return at.kind != fsys::Kind::kMissing && at.dev == out.dev && at.ino == out.ino;
}

namespace {

// Hidden files of a run last written this long ago or more may be stale:
// a younger one may be a run's that has not taken its lock yet.
constexpr uint64_t kStaleSeconds = 10;

using fsys::folder_of;
using fsys::name_of;

// ".NAME." and six letters or digits, as mkstemp makes them.
bool hidden_of(const std::string& file, const std::string& name) {
  const std::string head = "." + name + ".";
  if (file.size() != head.size() + 6 || file.compare(0, head.size(), head) != 0) return false;
  for (std::size_t k = head.size(); k < file.size(); ++k) {
    if (std::isalnum(static_cast<unsigned char>(file[k])) == 0) return false;
  }
  return true;
}

// Removes the hidden files of `target` left by runs that ended without
// finishing them (killed): those whose lock nobody holds.
void remove_stale(const std::string& target) {
  const std::string folder = folder_of(target);
  const std::string name = name_of(target);
  const auto now = static_cast<uint64_t>(std::time(nullptr));
  fsys::Folder dir(folder);
  std::string file;
  while (dir.next(file)) {
    if (!hidden_of(file, name)) continue;
    const std::string path = folder + "/" + file;
    const fsys::Info i = fsys::link_info(path);
    if (i.kind != fsys::Kind::kRegular || i.mtime + kStaleSeconds > now) continue;
    int fd = -1;
    if (fsys::unheld(path, fd)) {
      fsys::remove(path);
      fsys::close(fd);
    }
  }
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path, std::string& why) {
  abandon();
  why.clear();
  rewritable_ = false;
  if (is_standard_output(path)) {
    fd_ = fsys::own_stream(kStandardOutput);
    if (fd_ < 0) {
      why = because(errno);
      return false;
    }
    // Rewritten only when the file is standard output's from its start.
    rewritable_ = fsys::at_start(fd_);
    return true;
  }
  const std::optional<std::string> target = fsys::resolve(path);
  if (!target) {
    why = because(ELOOP);
    return false;
  }
  const fsys::Info at = fsys::info(*target);
  if (at.kind == fsys::Kind::kFolder) {
    why = open_why(EISDIR);
    return false;
  }
  if (at.kind == fsys::Kind::kRegular || at.kind == fsys::Kind::kMissing) {
    remove_stale(*target);
    std::string pattern = folder_of(*target) + "/." + name_of(*target) + ".XXXXXX";
    fd_ = fsys::make_locked(pattern);
    if (fd_ < 0) {
      why = because(errno);
      return false;
    }
    fsys::take_mode(fd_, *target, at.kind == fsys::Kind::kRegular);
    temp_ = pattern;
    target_ = *target;
    rewritable_ = true;
    return true;
  }
  fd_ = fsys::open_write(path, true);
  if (fd_ < 0) {
    why = open_why(errno);
    return false;
  }
  return true;
}

bool OutputFile::finish(bool keep) {
  bool ok = true;
  int error = 0;
  if (fd_ >= 0 && !fsys::close(fd_)) {
    ok = false;
    error = errno;
  }
  fd_ = -1;
  if (!temp_.empty()) {
    if (keep && ok && !fsys::rename_over(temp_, target_)) {
      ok = false;
      error = errno;
    }
    if (!keep || !ok) fsys::remove(temp_);
  }
  temp_.clear();
  if (!ok) errno = error;
  return ok;
}

namespace {

// How long a write waits on a stalled reader between looks at the stop
// request.
constexpr int kWaitStepMs = 100;

}  // namespace

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const long long n = fsys::write_some(fd, p, size);
    if (n >= 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      if (size > 0 && stop_requested()) {
        errno = EINTR;
        return false;
      }
      continue;
    }
    if (errno != EINTR && errno != EAGAIN) return false;
    if (stop_requested()) {
      errno = EINTR;
      return false;
    }
    if (errno == EAGAIN) fsys::wait_writable(fd, kWaitStepMs);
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

bool LineFile::open(const std::string& path, const char* what, bool each_line, std::string& error) {
  close();
  std::string why;
  if (!file_.open(path, why)) {
    error = shown(path) + ": cannot write " + what + why;
    return false;
  }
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
  if (!file_.is_open() || failed_) return;
  held_.append(lines);
  if (each_line_ || held_.size() >= kBlock) flush();
}

void LineFile::flush() {
  if (!file_.is_open() || failed_ || held_.empty()) return;
  if (!write_all(file_.fd(), held_.data(), held_.size())) {
    fail(errno);
    return;
  }
  written_ += held_.size();
  held_.clear();
}

// A write failed: the file keeps its whole lines (what reached it of the
// block that failed is taken away), and nothing more is written.
void LineFile::fail(int error) {
  failed_ = true;
  held_.clear();
  if (file_.rewritable()) (void)fsys::cut(file_.fd(), written_);
  if (!said_) {
    std::fprintf(stderr, "velnox: %s: cannot write %s%s\n", shown(path_).c_str(), what_,
                 because(error).c_str());
  }
  said_ = true;
}

bool LineFile::close() {
  if (!file_.is_open()) return !failed_;
  flush();
  if (!file_.finish(true) && !failed_) fail(errno);
  return !failed_;
}

}  // namespace pc
