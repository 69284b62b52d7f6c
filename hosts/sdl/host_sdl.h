// The desktop host: an SDL2 window showing the text or graphics screen, the
// keyboard, paced waits and the speaker through the sound device.
#pragma once

#include <functional>
#include <memory>

#include "hosts/shared/bindings.h"
#include "hosts/shared/synth.h"
#include "platform/pc/host.h"

namespace pc {

// The window's options from the command line.
struct WindowConfig {
  int scale = 0;  // N times 320 x 200; 0 picks a comfortable size
  bool fullscreen = false;
  bool square_pixels = false;  // a 320 x 200 frame instead of 4:3
  bool mute = false;
  int volume = kDefaultVolume;  // 0..100; 0 is silence
  Bindings bindings;            // the keys that move, fire and pause
  // Called when the player changes a setting in the window (fullscreen,
  // the volume), with the settings as they now are.
  std::function<void(const WindowConfig&)> changed;
  // Called once the game has paused (the paused picture is shown) with
  // true, and with false when it goes on.
  std::function<void(bool)> paused;
};

class HostClock;

// Opens the window (and the sound device unless muted). Without a display it
// prints one error line and gives nullptr; without a sound device it warns
// once and plays on silently. The waits are paced on `clock` (a test's
// virtual one), by default on the machine's.
std::unique_ptr<Host> make_sdl_host(const WindowConfig& config, HostClock* clock = nullptr);

}  // namespace pc
