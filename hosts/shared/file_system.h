// The few calls on the system's files that the outputs and the program's
// checks need, each in one small function, so that another system's form
// can sit beside them: opening without waiting, locks, waiting until a
// stream takes more, what a name is, and where a chain of links leads.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pc::fsys {

// The system's reason for an error number ("No space left on device").
std::string reason(int error);

// Opens `path` for writing without waiting for a FIFO's reader, made with
// mode 0666 less the umask, emptied when `truncate`. The descriptor stays
// non-blocking, so that a write to a stalled reader returns at once. -1 with
// errno on failure.
int open_write(const std::string& path, bool truncate);
// A descriptor of its own on the same stream as `fd` (standard output), in
// non-blocking mode where the stream can be opened again (a pipe, a FIFO, a
// terminal); otherwise a plain copy of `fd`. -1 with errno.
int own_stream(int fd);
// Makes a new file from a mkstemp pattern (its XXXXXX replaced) and holds
// an exclusive lock on it as long as the descriptor is open.
int make_locked(std::string& pattern);
// True when nobody holds a lock on the regular file at `path` that belongs
// to this user (then it is locked by the caller through the descriptor kept
// in `fd`, which the caller closes).
bool unheld(const std::string& path, int& fd);
// Waits until `fd` takes more bytes, at most `ms` milliseconds (a signal
// ends the wait early).
void wait_writable(int fd, int ms);
// The files of a folder, one at a time; false at the end.
class Folder {
 public:
  explicit Folder(const std::string& path);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  bool next(std::string& name);

 private:
  void* dir_ = nullptr;
};

enum class Kind { kMissing, kRegular, kFolder, kStream, kDevice, kOther };
struct Info {
  Kind kind = Kind::kMissing;
  dev_t dev = 0;
  ino_t ino = 0;
  dev_t rdev = 0;
  uint64_t mtime = 0;  // seconds
  int error = 0;       // errno when kind is kMissing
};
// What `path` names (links followed).
Info info(const std::string& path);
// What descriptor `fd` is.
Info info(int fd);
// The same, without following a last link: kOther for a link.
Info link_info(const std::string& path);

// Where `path` leads, its links followed, dangling ones included: a
// canonical name (its folder's real path and its last name). nullopt with
// errno ELOOP for a loop of links.
std::optional<std::string> resolve(const std::string& path);

// Opens descriptors 0, 1 and 2 where they are closed, on /dev/null, so that
// no file the run opens takes their place. Read-only, so that writing to a
// closed standard output still fails as it would have.
void open_standard_descriptors();

}  // namespace pc::fsys
