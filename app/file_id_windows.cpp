// A file's identity on Windows: its volume's serial number and its file
// index there (the C run time's stat gives no inode). Names are UTF-8; a
// name not taken yet is told by its folder and its name, in Windows' case
// folding left aside (two spellings of one new name count as two).
#include <windows.h>

#include <filesystem>

#include "app/file_id.h"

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

// The identity of what `path` names (a file, a folder or a device).
std::optional<FileId> existing(const std::string& path) {
  const std::wstring name = wide(path);
  if (name.empty()) return std::nullopt;
  HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileId> id;
  if (GetFileType(h) == FILE_TYPE_CHAR) {
    id = FileId{0, 0, {}, true};
  } else {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info)) {
      id = FileId{info.dwVolumeSerialNumber,
                  (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, {}, false};
    }
  }
  CloseHandle(h);
  return id;
}

}  // namespace

std::optional<FileId> file_id(const std::string& path) {
  if (std::optional<FileId> id = existing(path)) return id;
  const std::filesystem::path name(path);
  const std::string folder = name.has_parent_path() ? name.parent_path().string() : ".";
  std::optional<FileId> id = existing(folder);
  if (!id) return std::nullopt;
  id->name = name.filename().string();
  return id;
}

}  // namespace pc
