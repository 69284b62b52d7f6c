// The desktop host: an SDL2 window showing the text or graphics screen, the
// keyboard, paced waits and the speaker through the sound device.
#pragma once

#include <memory>

#include "platform/host.h"
#include "platform/options.h"

namespace pc {

// Opens the window (and the sound device unless muted). Without a display it
// prints one error line and gives nullptr; without a sound device it warns
// once and plays on silently.
std::unique_ptr<Host> make_sdl_host(const Options& options);

}  // namespace pc
