// The script file on Windows: only a file on disk is a script (a console,
// NUL or a pipe in its place is refused rather than waited on: Windows has
// no FIFOs to wait for).
#include <io.h>

#include "app/script_file.h"
#include "platform/pc/file_system.h"

namespace pc::os {

int open_script(const std::string& path, bool& interrupted) {
  interrupted = false;
  return open_regular_fd(path.c_str());
}

long read_script(int fd, char* data, std::size_t size, bool& interrupted) {
  interrupted = false;
  constexpr std::size_t kMost = 1u << 30;
  return _read(fd, data, static_cast<unsigned>(size < kMost ? size : kMost));
}

void close_script(int fd) { _close(fd); }

}  // namespace pc::os
