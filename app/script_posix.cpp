// The script file on POSIX systems: a FIFO waits for its writer (a stop
// signal ends the wait), a read cut short by a signal goes on unless the run
// has been asked to stop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/script_file.h"
#include "hosts/shared/stop.h"

namespace pc::os {

int open_script(const std::string& path, bool& interrupted) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR && !stop_requested());
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    interrupted = fd < 0 && errno == EINTR;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

long read_script(int fd, char* data, std::size_t size, bool& interrupted) {
  for (;;) {
    const ssize_t got = ::read(fd, data, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR && !stop_requested()) continue;
    interrupted = errno == EINTR;
    return -1;
  }
}

void close_script(int fd) { ::close(fd); }

}  // namespace pc::os
