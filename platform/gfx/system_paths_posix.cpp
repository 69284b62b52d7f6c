// The program's folder from /proc/self/exe (Linux); none where it is missing.
#include <filesystem>
#include <system_error>

#include "platform/gfx/system_paths.h"

namespace gfx {

const char kFolderListSeparator = ':';

std::string program_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path().string();
}

}  // namespace gfx
