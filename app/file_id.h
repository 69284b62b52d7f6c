// Where a file lies, to tell whether two names are one file
// (file_id_posix.cpp, file_id_windows.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// The file's volume and its number on it; for a name not taken yet, its
// folder's and its name in it.
struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  std::string name;
  bool device = false;  // a character device (/dev/null, NUL): shared harmlessly
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino && name == o.name; }
};

// Nothing when neither the file nor its folder can be found.
std::optional<FileId> file_id(const std::string& path);

}  // namespace pc
