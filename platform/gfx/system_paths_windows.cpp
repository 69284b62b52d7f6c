// The program's folder from the module's own file name, as UTF-8 with '/'
// between folders (the form the rest of the program joins paths in).
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/gfx/system_paths.h"

namespace gfx {

const char kFolderListSeparator = ';';

std::string program_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (got == 0) return {};
    if (got < name.size()) {
      name.resize(got);
      break;
    }
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
  const std::u8string folder = std::filesystem::path(name).parent_path().generic_u8string();
  return std::string(folder.begin(), folder.end());
}

}  // namespace gfx
