// Data files on POSIX systems: opened without blocking (a FIFO in a data
// file's place would wait for a writer), kept only if regular.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc/file_system.h"

namespace pc::os {

int open_regular_fd(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::FILE* open_regular(const char* path) {
  const int fd = open_regular_fd(path);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

bool is_regular(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace pc::os
