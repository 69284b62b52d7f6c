// The system's file calls on Windows. Names are UTF-8, opened through the
// wide calls, and the handles become the C run time's descriptors (binary).
// Windows has no FIFOs and no signal that cuts a call short, and its pipes
// do not take a non-blocking mode: a write waits for its reader. A file's
// identity is its volume's serial number and its index there. A run holds
// its hidden file by sharing it without leave to delete it: another run
// that cannot open it for deleting knows it is alive.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/shared/file_system.h"

namespace pc::fsys {
namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), n);
  return out;
}

std::string narrow(const wchar_t* text, std::size_t size) {
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
  return out;
}

// Windows' error codes as the C library's numbers, so that messages read as
// on other systems.
struct ErrorName {
  DWORD code;
  int error;
};
constexpr ErrorName kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_INVALID_HANDLE, EBADF},
};

int error_of(DWORD code) {
  for (const ErrorName& e : kErrors) {
    if (e.code == code) return e.error;
  }
  return EIO;
}

// errno set from the last Windows error; returns `value`.
template <typename T>
T failed(T value) {
  errno = error_of(GetLastError());
  return value;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The handle as a descriptor that owns it; -1 (the handle closed) otherwise.
int descriptor(HANDLE h, int flags) {
  if (h == INVALID_HANDLE_VALUE) return failed(-1);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) CloseHandle(h);
  return fd;
}

// The last six characters of `name` (a mkstemp pattern's XXXXXX) made
// letters and digits unlikely to be taken: the clock, the process and a
// count.
void fill_unique(std::string& name, int attempt) {
  static std::atomic<unsigned> serial{0};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t seed = (GetTickCount64() << 16) ^ (GetCurrentProcessId() * 2654435761ULL) ^
                  (serial.fetch_add(1) * 40503ULL) ^ (uint64_t(attempt) * 7919ULL);
  const std::size_t x = name.size() - 6;
  for (std::size_t k = 0; k < 6; ++k) {
    name[x + k] = kDigits[seed % 36];
    seed /= 36;
  }
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_folder_name(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Info from(HANDLE h, bool link_as_other) {
  Info i;
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION f{};
      if (!GetFileInformationByHandle(h, &f)) {
        i.error = error_of(GetLastError());
        return i;
      }
      i.dev = f.dwVolumeSerialNumber;
      i.ino = (uint64_t{f.nFileIndexHigh} << 32) | f.nFileIndexLow;
      i.size = (uint64_t{f.nFileSizeHigh} << 32) | f.nFileSizeLow;
      i.links = f.nNumberOfLinks;
      const uint64_t ticks =
          (uint64_t{f.ftLastWriteTime.dwHighDateTime} << 32) | f.ftLastWriteTime.dwLowDateTime;
      constexpr uint64_t kUnixEpoch = 116444736000000000ULL;  // in 100 ns since 1601
      i.mtime = ticks > kUnixEpoch ? (ticks - kUnixEpoch) / 10000000ULL : 0;
      if (link_as_other && (f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        i.kind = Kind::kOther;
      } else if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        i.kind = Kind::kFolder;
      } else {
        i.kind = Kind::kRegular;
      }
      return i;
    }
    case FILE_TYPE_CHAR: {
      // The console, or a device such as NUL: told apart by the console's
      // mode, which only it has.
      DWORD mode = 0;
      i.kind = Kind::kDevice;
      i.rdev = GetConsoleMode(h, &mode) ? 2 : 1;
      i.dev = ~uint64_t{0};
      i.ino = i.rdev;
      return i;
    }
    case FILE_TYPE_PIPE:
      i.kind = Kind::kStream;
      i.dev = ~uint64_t{0} - 1;
      i.ino = reinterpret_cast<uintptr_t>(h);
      return i;
    default:
      i.kind = Kind::kOther;
      return i;
  }
}

Info named(const std::string& path, DWORD flags) {
  const std::wstring name = wide(path);
  Info i;
  if (name.empty()) {
    i.error = ENOENT;
    return i;
  }
  HANDLE h = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    i.error = error_of(GetLastError());
    return i;
  }
  i = from(h, (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0);
  CloseHandle(h);
  return i;
}

}  // namespace

// The C run time's texts, but where they differ from those of other
// systems for errors a run meets: messages read the same everywhere.
std::string reason(int error) {
  if (error == EINTR) return "Interrupted system call";
  if (error == ENAMETOOLONG) return "File name too long";
  return std::strerror(error);
}

int open_write(const std::string& path, bool truncate) {
  const std::wstring name = wide(path);
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (is_folder_name(name)) {
    errno = EISDIR;
    return -1;
  }
  return descriptor(
      CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                  truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
      _O_WRONLY | _O_BINARY);
}

bool set_blocking(int) { return true; }  // Windows' handles here always block

int own_stream(int fd) {
  const int own = _dup(fd);
  if (own >= 0) _setmode(own, _O_BINARY);
  return own;
}

int open_read(const std::string& path, bool) {
  const std::wstring name = wide(path);
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  return descriptor(CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                    _O_RDONLY | _O_BINARY);
}

int make_locked(std::string& pattern) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = pattern;
    fill_unique(name, attempt);
    // Shared for reading and writing, not for deleting: held while open.
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return failed(-1);
    }
    const int fd = descriptor(h, _O_RDWR | _O_BINARY);
    if (fd < 0) {
      DeleteFileW(wide(name).c_str());
      return -1;
    }
    pattern = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// Windows keeps no permission bits of this kind: a new file is writable.
void take_mode(int, const std::string&, bool) {}

bool unheld(const std::string& path, int& fd) {
  fd = -1;
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | DELETE, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;  // a sharing violation: a live run's
  if (from(h, true).kind != Kind::kRegular) {
    CloseHandle(h);
    return false;
  }
  fd = descriptor(h, _O_RDONLY | _O_BINARY);
  return fd >= 0;
}

long long read_some(int fd, void* data, std::size_t size) {
  constexpr std::size_t kMost = 1u << 30;
  return _read(fd, data, static_cast<unsigned>(std::min(size, kMost)));
}

long long write_some(int fd, const void* data, std::size_t size) {
  constexpr std::size_t kMost = 1u << 30;
  const int n = _write(fd, data, static_cast<unsigned>(std::min(size, kMost)));
  // A pipe whose reader has gone is EPIPE, as on POSIX systems; the C run
  // time says EINVAL.
  if (n < 0 && (_doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_NO_DATA ||
                _doserrno == ERROR_PIPE_NOT_CONNECTED)) {
    errno = EPIPE;
  }
  return n;
}

bool write_at(int fd, const void* data, std::size_t size, uint64_t offset) {
  const long long was = _lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return false;
  const auto* p = static_cast<const char*>(data);
  bool ok = true;
  while (size > 0) {
    const long long n = write_some(fd, p, size);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  const int error = errno;
  const bool back = _lseeki64(fd, was, SEEK_SET) >= 0;
  if (!ok) errno = error;
  return ok && back;
}

bool cut(int fd, uint64_t size) { return _chsize_s(fd, static_cast<long long>(size)) == 0; }
bool sync(int fd) { return _commit(fd) == 0; }
bool rewind(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0; }

bool at_start(int fd) {
  return GetFileType(handle_of(fd)) == FILE_TYPE_DISK && _lseeki64(fd, 0, SEEK_CUR) == 0;
}

bool close(int fd) { return _close(fd) == 0; }

bool remove(const std::string& path) {
  return DeleteFileW(wide(path).c_str()) != 0 || failed(false);
}

// A file that is open (a record replacing the script it reads) cannot be
// replaced, but it can be renamed, since it is shared for deleting: it is
// moved aside under a hidden name of the kind a run leaves, the new file
// takes its name, and the old one is deleted (gone when its reader closes).
bool rename_over(const std::string& from, const std::string& to) {
  const std::wstring source = wide(from), target = wide(to);
  constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(source.c_str(), target.c_str(), kMove)) return true;
  const DWORD why = GetLastError();
  if (why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION) return failed(false);
  const std::size_t slash = to.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash);
  const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
  std::string aside = folder + "/." + name + ".XXXXXX";
  bool moved = false;
  for (int attempt = 0; attempt < 100 && !moved; ++attempt) {
    fill_unique(aside, attempt);
    moved = MoveFileExW(target.c_str(), wide(aside).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved && GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (!moved) {
    SetLastError(why);
    return failed(false);
  }
  if (!MoveFileExW(source.c_str(), target.c_str(), kMove)) {
    const DWORD error = GetLastError();
    MoveFileExW(wide(aside).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    SetLastError(error);
    return failed(false);
  }
  DeleteFileW(wide(aside).c_str());
  return true;
}

// Windows' read-only mark on a folder does not stop files being made in
// it: a file made and dropped at once says whether they can be.
bool writable_folder(const std::string& path) {
  const std::wstring name = wide(path + "/.velnox-" + std::to_string(GetCurrentProcessId()));
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(h);
  return true;
}

// Nothing waits in a write here (see the top of this file); a short pause
// keeps a caller's loop from spinning.
void wait_writable(int, int ms) { Sleep(static_cast<DWORD>(std::clamp(ms, 0, 10))); }

namespace {

// A listing: the search, and its first name kept until next() gives it.
struct Listing {
  HANDLE search;
  WIN32_FIND_DATAW found;
  bool first;
};

}  // namespace

Folder::Folder(const std::string& path) {
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(wide(path + "/*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) dir_ = new Listing{h, found, true};
}

Folder::~Folder() {
  auto* listing = static_cast<Listing*>(dir_);
  if (listing == nullptr) return;
  FindClose(listing->search);
  delete listing;
}

bool Folder::next(std::string& name) {
  auto* listing = static_cast<Listing*>(dir_);
  if (listing == nullptr) return false;
  if (!listing->first && !FindNextFileW(listing->search, &listing->found)) return false;
  listing->first = false;
  name = narrow(listing->found.cFileName, std::wcslen(listing->found.cFileName));
  return true;
}

Info info(const std::string& path) { return named(path, 0); }

Info info(int fd) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) {
    Info i;
    i.error = EBADF;
    return i;
  }
  return from(h, false);
}

Info link_info(const std::string& path) { return named(path, FILE_FLAG_OPEN_REPARSE_POINT); }

// The full name, its folders joined by '/' as the rest of the program joins
// them. Links are few on Windows and the system follows them when opening.
std::optional<std::string> resolve(const std::string& path) {
  const std::wstring name = wide(path);
  if (name.empty()) return path;
  const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  std::replace(full.begin(), full.end(), L'\\', L'/');
  return narrow(full.data(), full.size());
}

const char* const kNullDevice = "NUL";

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) >= 0) continue;
    HANDLE h = CreateFileW(L"NUL", GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    const int made = descriptor(h, _O_RDONLY | _O_BINARY);
    if (made >= 0 && made != fd) {
      (void)_dup2(made, fd);
      _close(made);
    }
  }
}

}  // namespace pc::fsys
