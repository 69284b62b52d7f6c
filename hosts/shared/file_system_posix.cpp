// The system's file calls, in their POSIX form.
#include "hosts/shared/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/shared/path_names.h"
#include "hosts/shared/stop.h"

namespace pc::fsys {

std::string reason(int error) { return std::strerror(error); }

int open_write(const std::string& path, bool truncate) {
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once with ENXIO instead of waiting
  // for one.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (truncate ? O_TRUNC : 0);
  int fd = -1;
  // A signal that cuts the open short is retried unless a stop was requested; then -1 goes back
  // with errno still EINTR.
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR && !stop_requested());
  return fd;
}

int own_stream(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  // One open for reading only (a closed descriptor put on /dev/null) stays
  // as it is, so that writing to it fails.
  const int flags = ::fcntl(fd, F_GETFL);
  const bool writable = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
  if (writable && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    // Setting O_NONBLOCK on fd itself would change it for every process that shares the stream.
    // Where opening this name makes a new open file description, as on Linux, the mode stays with
    // the new descriptor.
    const std::string self = "/dev/fd/" + std::to_string(fd);
    const int own = ::open(self.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (own >= 0) return own;
  }
  // The copy is numbered 3 or higher, so it never lands on a standard descriptor. It shares its
  // position and status flags with fd.
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

bool set_blocking(int fd) {
  const int now = ::fcntl(fd, F_GETFL);
  return now >= 0 && ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == 0;
}

int open_read(const std::string& path, bool wait) {
  const int flags = O_RDONLY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK | O_NOCTTY);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR && !stop_requested());
  return fd;
}

int make_locked(std::string& pattern) {
  // The name is written into the caller's own string, which afterwards holds the name of the file
  // made.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  (void)::flock(fd, LOCK_EX | LOCK_NB);  // new: nobody else can hold it yet
  return fd;
}

void take_mode(int fd, const std::string& like, bool existed) {
  mode_t mode = 0;
  struct stat old {};
  if (existed && ::stat(like.c_str(), &old) == 0) {
    // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes 0644.
    mode = old.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644. A failed stat of `like` ends up here too.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  (void)::fchmod(fd, mode);
}

bool unheld(const std::string& path, int& fd) {
  // O_NOFOLLOW refuses a link as the last name, and O_NONBLOCK keeps a FIFO from blocking before
  // its type is checked.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // The lock is tried last, so only this user's regular files are ever locked. It conflicts with
  // the one make_locked takes, and LOCK_NB makes a held file fail here instead of waiting.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    fd = -1;
    return false;
  }
  return true;
}

long long read_some(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }

long long write_some(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

bool write_at(int fd, const void* data, std::size_t size, uint64_t offset) {
  const auto* p = static_cast<const char*>(data);
  // pwrite may take only part of the data: if 4 of 10 bytes at offset 100 are written, the next
  // pass writes 6 at 104. An interrupted call moves nothing and is repeated.
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool cut(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }
bool sync(int fd) { return ::fsync(fd) == 0; }
bool rewind(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

bool at_start(int fd) {
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0 &&
         ::lseek(fd, 0, SEEK_CUR) == 0;
}

bool close(int fd) { return ::close(fd) == 0; }
bool remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool rename_over(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Making a name in a folder needs both write and search permission on it.
bool writable_folder(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

void wait_writable(int fd, int ms) {
  struct pollfd p {};
  p.fd = fd;
  p.events = POLLOUT;
  (void)::poll(&p, 1, ms);
}

Folder::Folder(const std::string& path) : dir_(::opendir(path.c_str())) {}
Folder::~Folder() {
  if (dir_ != nullptr) ::closedir(static_cast<DIR*>(dir_));
}
bool Folder::next(std::string& name) {
  // A folder that could not be opened lists as empty.
  if (dir_ == nullptr) return false;
  const dirent* e = ::readdir(static_cast<DIR*>(dir_));
  if (e == nullptr) return false;
  // Copied, because the next readdir may overwrite the entry. "." and ".." are given like other
  // names.
  name = e->d_name;
  return true;
}

namespace {

Info from(const struct stat& st) {
  Info i;
  i.dev = st.st_dev;
  i.ino = st.st_ino;
  i.rdev = st.st_rdev;
  i.mtime = static_cast<uint64_t>(st.st_mtime);
  i.size = static_cast<uint64_t>(st.st_size);
  i.links = static_cast<uint64_t>(st.st_nlink);
  if (S_ISREG(st.st_mode)) {
    i.kind = Kind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    i.kind = Kind::kFolder;
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    i.kind = Kind::kStream;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    i.kind = Kind::kDevice;
  } else {
    i.kind = Kind::kOther;
  }
  return i;
}

// Call this straight after the failed call, before anything else can change errno.
Info missing() {
  Info i;
  i.error = errno;
  return i;
}

std::optional<std::string> real(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (r == nullptr) return std::nullopt;
  std::string out = r;
  std::free(r);
  return out;
}

}  // namespace

Info info(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? from(st) : missing();
}

Info info(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? from(st) : missing();
}

Info link_info(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return missing();
  if (S_ISLNK(st.st_mode)) {
    Info i = from(st);
    i.kind = Kind::kOther;
    return i;
  }
  return from(st);
}

std::optional<std::string> resolve(const std::string& path) {
  // A name the system can follow is its real path (this covers the links
  // of /proc, whose text is no path).
  if (std::optional<std::string> r = real(path)) return r;
  // errno is still the one realpath set in real().
  if (errno == ELOOP) return std::nullopt;
  // A link that leads nowhere yet is followed by hand, to the name that a
  // write would make.
  std::string at = path;
  // Up to 40 links are followed; a 41st ends the loop with ELOOP.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    // Reached the end of the chain: a name that is missing or is no link. If /a/out links to
    // ../b/new and /b/new does not exist, `at` is /a/../b/new and the result is /b/new.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      const std::string name = name_of(at);
      const std::optional<std::string> folder = real(folder_of(at));
      if (!folder || name.empty() || name == "." || name == "..") return at;
      // The root is dropped here, since it would otherwise give "//name".
      return (*folder == "/" ? "" : *folder) + "/" + name;
    }
    std::vector<char> to(PATH_MAX + 1);
    const ssize_t n = ::readlink(at.c_str(), to.data(), to.size() - 1);
    if (n < 0) return at;
    // readlink adds no terminating zero, so the length comes from n.
    const std::string text(to.data(), static_cast<std::size_t>(n));
    // A relative link text counts from the folder that holds the link, not from the working
    // directory.
    at = !text.empty() && text[0] == '/' ? text : folder_of(at) + "/" + text;
  }
  errno = ELOOP;
  return std::nullopt;
}

const char* const kNullDevice = "/dev/null";

void open_standard_descriptors() {
  // The upward order matters: open gives the lowest free number, so those below fd must already be
  // taken.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one.
    const int made = ::open("/dev/null", O_RDONLY);
    if (made >= 0 && made != fd) {
      (void)::dup2(made, fd);
      ::close(made);
    }
  }
}

}  // namespace pc::fsys
