// Data files on Windows: names are UTF-8, opened through the wide calls; only
// a file on disk counts (a console, NUL, a pipe or a folder does not), and
// the file is shared so that another program may read or replace it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/pc/file_system.h"

namespace pc::os {
namespace {

std::wstring wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// The file's handle when it is a regular file on disk; INVALID_HANDLE_VALUE
// otherwise. access 0 only asks about the file.
HANDLE open_disk_file(const char* path, DWORD access) {
  const std::wstring name = wide(path);
  if (name.empty()) return INVALID_HANDLE_VALUE;
  HANDLE h =
      CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

int open_regular_fd(const char* path) {
  HANDLE h = open_disk_file(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

std::FILE* open_regular(const char* path) {
  const int fd = open_regular_fd(path);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "rb");
  if (file == nullptr) _close(fd);
  return file;
}

bool is_regular(const char* path) {
  HANDLE h = open_disk_file(path, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace pc::os
