// Output files on POSIX systems: the open that does not hang on a FIFO, the
// hidden file beside a target and its rename, the whole write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "hosts/shared/outputs.h"
#include "hosts/shared/outputs_system.h"
#include "hosts/shared/stop.h"

namespace pc {

const char* const kPathSeparators = "/";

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

bool close_output(int fd) { return ::close(fd) == 0; }

bool is_regular_output(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool cut_output(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool write_output_at(int fd, const void* data, std::size_t size, uint64_t offset) {
  return ::pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

}  // namespace pc
