// The player's folders on POSIX systems, after the XDG base directories: a
// variable that is unset, empty or not an absolute path is passed over.
#include <cstdlib>

#include "hosts/shared/user_dirs.h"

namespace pc {
namespace {

std::string xdg_dir(const char* variable, const char* under_home) {
  const char* set = std::getenv(variable);
  if (set != nullptr && set[0] == '/') return std::string(set) + "/velnox";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/" + under_home + "/velnox";
}

}  // namespace

std::string config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::string data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

}  // namespace pc
