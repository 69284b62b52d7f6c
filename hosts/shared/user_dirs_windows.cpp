// The player's folders on Windows: the roaming application data folder
// (%APPDATA%), as UTF-8 with '/' between folders, the form the rest of the
// program joins paths in.
#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "hosts/shared/user_dirs.h"

namespace pc {
namespace {

std::string app_data() {
  PWSTR path = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) {
    const std::u8string folder = (std::filesystem::path(path) / L"velnox").generic_u8string();
    out.assign(folder.begin(), folder.end());
  }
  CoTaskMemFree(path);
  return out;
}

}  // namespace

std::string config_dir() { return app_data(); }
std::string data_dir() { return app_data(); }

}  // namespace pc
