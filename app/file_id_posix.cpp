// A file's identity on POSIX systems: its device and inode.
#include <sys/stat.h>

#include <filesystem>

#include "app/file_id.h"

namespace pc {

std::optional<FileId> file_id(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    return FileId{info.st_dev, info.st_ino, {}, S_ISCHR(info.st_mode)};
  }
  const std::filesystem::path name(path);
  const std::string folder = name.has_parent_path() ? name.parent_path().string() : ".";
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino, name.filename().string(), false};
}

}  // namespace pc
