// The window's settings: options over the file, and the changes kept.
#include "app/window_settings.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace pc {

WindowConfig window_config(const Options& options, const Settings& settings) {
  WindowConfig w;
  w.scale = options.scale > 0 ? options.scale : settings.scale.value_or(0);
  // The switches can only turn a setting on for the run.
  w.fullscreen = options.fullscreen || settings.fullscreen.value_or(false);
  w.square_pixels = options.square_pixels || settings.square_pixels.value_or(false);
  w.mute = options.mute || settings.mute.value_or(false);
  // Volume 0 is a real choice, so only a negative option falls back to the file: option 0 over a
  // stored 70 gives 0. For scale, 0 counts as not given.
  w.volume = options.volume >= 0 ? options.volume : settings.volume.value_or(kDefaultVolume);
  w.bindings = settings.bindings;
  return w;
}

// The baseline is the merged configuration, so a mute set by an option counts as unchanged until
// the player toggles it.
SettingsKeeper::SettingsKeeper(SettingsFile& file, const WindowConfig& start)
    : file_(file), fullscreen_(start.fullscreen), mute_(start.mute), volume_(start.volume) {}

void SettingsKeeper::changed(const WindowConfig& now) {
  std::vector<std::pair<std::string, std::string>> values;
  if (now.fullscreen != fullscreen_)
    values.emplace_back(kFullscreenSetting, yes_no(now.fullscreen));
  if (now.mute != mute_) values.emplace_back(kMuteSetting, yes_no(now.mute));
  if (now.volume != volume_) values.emplace_back(kVolumeSetting, std::to_string(now.volume));
  // The baseline moves whether or not the write succeeds, so a failed value is not retried until
  // it changes again.
  fullscreen_ = now.fullscreen;
  mute_ = now.mute;
  volume_ = now.volume;
  if (values.empty()) return;
  std::string error;
  // store() comes first in the test, so later changes are still attempted after a failure; said_
  // silences only the message.
  if (!file_.store(values, error) && !said_) {
    std::fprintf(stderr, "%s\n", error.c_str());
    said_ = true;
  }
}

}  // namespace pc
