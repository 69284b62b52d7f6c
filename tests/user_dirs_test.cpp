// The player's folders on POSIX systems follow the XDG base directories: an
// absolute XDG variable wins, anything else falls back to HOME, and no usable
// HOME gives no folder at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "hosts/shared/user_dirs.h"

namespace {

struct DirCase {
  const char* name;
  const char* home;  // nullptr: unset
  const char* xdg_config;
  const char* xdg_data;
  const char* config;
  const char* data;
};

// Sets a variable for the test's length and puts back what it was.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Env() {
    if (was_) {
      ::setenv(name_, was_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

class UserDirs : public ::testing::TestWithParam<DirCase> {};

TEST_P(UserDirs, FollowTheBaseDirectories) {
  const DirCase& c = GetParam();
  Env home("HOME", c.home), config("XDG_CONFIG_HOME", c.xdg_config),
      data("XDG_DATA_HOME", c.xdg_data);
  EXPECT_EQ(pc::config_dir(), c.config);
  EXPECT_EQ(pc::data_dir(), c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserDirs,
    ::testing::Values(DirCase{"HomeOnly", "/home/ana", nullptr, nullptr, "/home/ana/.config/velnox",
                              "/home/ana/.local/share/velnox"},
                      DirCase{"XdgWins", "/home/ana", "/cfg", "/dat", "/cfg/velnox", "/dat/velnox"},
                      DirCase{"EmptyXdgIsUnset", "/home/ana", "", "", "/home/ana/.config/velnox",
                              "/home/ana/.local/share/velnox"},
                      DirCase{"RelativeXdgIsPassedOver", "/home/ana", "cfg", "dat",
                              "/home/ana/.config/velnox", "/home/ana/.local/share/velnox"},
                      DirCase{"NoHomeNoFolder", nullptr, nullptr, nullptr, "", ""},
                      DirCase{"RelativeHomeNoFolder", "home", nullptr, nullptr, "", ""},
                      DirCase{"XdgWithoutHome", nullptr, "/cfg", "/dat", "/cfg/velnox",
                              "/dat/velnox"}),
    [](const ::testing::TestParamInfo<DirCase>& p) { return std::string(p.param.name); });

}  // namespace
