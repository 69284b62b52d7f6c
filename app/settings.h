// The window's settings kept between runs: a file of `name = value` lines
// with `#` comments, read at start and written back (atomically, keeping
// its comments and the lines it does not know) when the player changes a
// setting in the window. Names (the page keeps the same in its storage):
//
//   scale = 1..16           fullscreen = yes | no     square-pixels = yes | no
//   mute = yes | no         volume = 0..100
//   key-left, key-right, key-fire, key-pause = key names (bindings.h)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/shared/bindings.h"

namespace pc {

inline constexpr const char* kScaleSetting = "scale";
inline constexpr const char* kFullscreenSetting = "fullscreen";
inline constexpr const char* kSquarePixelsSetting = "square-pixels";
inline constexpr const char* kMuteSetting = "mute";
inline constexpr const char* kVolumeSetting = "volume";
// A settings file larger than this is not one.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// What a file sets; what it leaves out (or gets wrong) is left unset, and
// the bindings are the default keys unless the file's are good as a whole.
struct Settings {
  std::optional<int> scale;
  std::optional<bool> fullscreen;
  std::optional<bool> square_pixels;
  std::optional<bool> mute;
  std::optional<int> volume;
  Bindings bindings;
};

// The file's text parsed; `problems` gets one "line N: ..." per bad line.
Settings parse_settings(std::string_view text, std::vector<std::string>& problems);

// The settings file of the desktop: $XDG_CONFIG_HOME/velnox/settings, or
// ~/.config/velnox/settings when the variable is unset, empty or not an
// absolute path; "" when neither that nor HOME is set. On Windows
// %APPDATA%\velnox\settings.
std::string default_settings_path();

// Yes or no as a setting writes it.
inline const char* yes_no(bool on) { return on ? "yes" : "no"; }

class SettingsFile {
 public:
  // Reads the file at `path`: a missing one sets nothing. A file that is not
  // a regular file, is larger than kMaxSettingsBytes or cannot be read is
  // refused (and never written). `warning` is one line for standard error
  // naming the file and the first bad line, or "" when all is well.
  Settings load(const std::string& path, std::string& warning);

  // Sets these settings in the file: the lines that name them get the new
  // value, the others are added at the end; comments and every other line
  // stay as they were. Written beside and renamed over the file. False with
  // one line in `error` when it cannot be written.
  bool store(const std::vector<std::pair<std::string, std::string>>& values, std::string& error);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> lines_;  // as read, without their line ends
  bool refused_ = false;
};

}  // namespace pc
