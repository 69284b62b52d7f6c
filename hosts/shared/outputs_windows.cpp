// Output files on Windows: names are UTF-8, opened through the wide calls as
// C run-time descriptors; the hidden file beside a target is moved over it at
// the end (MoveFileExW, replacing). Windows has no FIFOs and no signals that
// cut a write short.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "hosts/shared/outputs.h"
#include "hosts/shared/outputs_system.h"

namespace pc {
namespace {

std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), n);
  return out;
}

// The handle as a C run-time descriptor that owns it; -1 (and the handle
// closed) when it cannot be.
int descriptor(HANDLE h, int flags) {
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

}  // namespace

const char* const kPathSeparators = "/\\";

int open_output(const std::string& path, bool truncate, std::string& why) {
  why.clear();
  const std::wstring name = wide(path);
  if (name.empty()) return -1;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = " (a folder)";
    return -1;
  }
  return descriptor(CreateFileW(name.c_str(), GENERIC_WRITE, kShare, nullptr,
                                truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr),
                    _O_WRONLY);
}

int open_beside(const std::string& path, std::string& temp, std::string& target) {
  target = rename_target(path);
  const std::string pattern = beside_pattern(target);
  const std::size_t x = pattern.size() - 6;
  static std::atomic<unsigned> serial{0};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed = (GetTickCount64() << 16) ^ (GetCurrentProcessId() * 2654435761ULL) ^
                              (serial.fetch_add(1) * 40503ULL);
    std::string name = pattern;
    for (std::size_t k = 0; k < 6; ++k) {
      name[x + k] = kDigits[seed % 36];
      seed /= 36;
    }
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return -1;
    }
    const int fd = descriptor(h, _O_RDWR);
    if (fd < 0) {
      DeleteFileW(wide(name).c_str());
      return -1;
    }
    temp = name;
    return fd;
  }
  return -1;
}

bool finish_beside(std::string& temp, const std::string& target, bool keep) {
  if (temp.empty()) return false;
  const std::wstring from = wide(temp);
  const bool kept = keep && MoveFileExW(from.c_str(), wide(target).c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!kept) DeleteFileW(from.c_str());
  temp.clear();
  return kept;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  constexpr std::size_t kMost = 1u << 30;
  while (size > 0) {
    const int n = _write(fd, p, static_cast<unsigned>(size < kMost ? size : kMost));
    if (n <= 0) {
      // A pipe whose reader has gone is EPIPE, as on POSIX systems, where
      // the run then ends at its next wait; the C run time says EINVAL.
      if (n < 0 && (_doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_NO_DATA ||
                    _doserrno == ERROR_PIPE_NOT_CONNECTED)) {
        errno = EPIPE;
      }
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close_output(int fd) { return _close(fd) == 0; }

bool is_regular_output(int fd) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}

bool cut_output(int fd, uint64_t size) { return _chsize_s(fd, static_cast<long long>(size)) == 0; }

bool write_output_at(int fd, const void* data, std::size_t size, uint64_t offset) {
  const long long was = _lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return false;
  const bool written = write_all(fd, data, size);
  return _lseeki64(fd, was, SEEK_SET) >= 0 && written;
}

}  // namespace pc
