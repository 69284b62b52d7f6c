// The window's settings for a run: the settings file's (settings.h) under the
// command line's options, and the file kept up to date as the player changes
// fullscreen or the volume in the window.
#pragma once

#include <string>

#include "app/options.h"
#include "app/settings.h"
#include "hosts/sdl/host_sdl.h"

namespace pc {

// The window's configuration: an option given overrides the file's setting.
WindowConfig window_config(const Options& options, const Settings& settings);

// Writes the settings the player changes into the file: only those that
// changed, so that an option given for this run stays out of the file. A
// file that cannot be written is said once; the game goes on.
class SettingsKeeper {
 public:
  SettingsKeeper(SettingsFile& file, const WindowConfig& start);
  void changed(const WindowConfig& now);

 private:
  SettingsFile& file_;
  bool fullscreen_;
  bool mute_;
  int volume_;
  bool said_ = false;
};

}  // namespace pc
