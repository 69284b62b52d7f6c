// The few calls on the system's files that the outputs, the script, the
// settings and the program's checks need, each in one small function, with
// each system's form in a file of its own (file_system_posix.cpp,
// file_system_windows.cpp): opening without waiting, locks, waiting until a
// stream takes more, what a name is, and where a chain of links leads.
// Descriptors are the C library's; names are UTF-8.
#pragma once

#include <cstddef>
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
// Clears the non-blocking mode open_write left, for stdio's writes.
bool set_blocking(int fd);
// Opens `path` for reading. With `wait`, a FIFO waits here for its writer
// (a stop request ends the wait, errno EINTR); without, it does not wait and
// takes no terminal. -1 with errno.
int open_read(const std::string& path, bool wait);
// Makes a new file from a mkstemp pattern (its XXXXXX replaced) and holds
// it, so that no other run takes it for stale, as long as the descriptor is
// open (a lock; on Windows the file shared without leave to delete it).
int make_locked(std::string& pattern);
// Gives the new file `fd` the permissions of the regular file `like` when
// `existed`, or those a new file gets (0666 less the umask).
void take_mode(int fd, const std::string& like, bool existed);
// True when no live run holds the regular file at `path`, which belongs to
// this user (then the caller holds it through the descriptor kept in `fd`,
// removes it and closes `fd`).
bool unheld(const std::string& path, int& fd);

// Bytes read or written, or -1 with errno (EINTR for a signal, EAGAIN for a
// non-blocking stream that would wait, EPIPE for a pipe with no reader).
long long read_some(int fd, void* data, std::size_t size);
long long write_some(int fd, const void* data, std::size_t size);
// Writes all `size` bytes at `offset` of a regular file, the descriptor's
// position left where it was.
bool write_at(int fd, const void* data, std::size_t size, uint64_t offset);
// Cuts a regular file to `size` bytes.
bool cut(int fd, uint64_t size);
// Puts what was written on the disk.
bool sync(int fd);
// Back to the start of a regular file.
bool rewind(int fd);
// True when `fd` is a regular file written from its start, not appending.
bool at_start(int fd);
bool close(int fd);
// Removes a file; false with errno.
bool remove(const std::string& path);
// Gives `from` the name `to`, replacing what `to` was; false with errno.
bool rename_over(const std::string& from, const std::string& to);
// True when files can be made in the folder `path`.
bool writable_folder(const std::string& path);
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
  void* dir_ = nullptr;  // the system's own state of the listing
};

enum class Kind { kMissing, kRegular, kFolder, kStream, kDevice, kOther };
// Which file it is: on POSIX systems the device and inode (rdev the device
// a device node is); on Windows the volume's serial number and the file's
// index on it.
struct Info {
  Kind kind = Kind::kMissing;
  uint64_t dev = 0;
  uint64_t ino = 0;
  uint64_t rdev = 0;
  uint64_t mtime = 0;  // seconds
  uint64_t size = 0;   // bytes
  uint64_t links = 0;  // names the file has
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

// The name of the null device ("/dev/null", on Windows "NUL").
extern const char* const kNullDevice;

// Opens descriptors 0, 1 and 2 where they are closed, on /dev/null, so that
// no file the run opens takes their place. Read-only, so that writing to a
// closed standard output still fails as it would have.
void open_standard_descriptors();

}  // namespace pc::fsys
