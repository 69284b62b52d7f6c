// The window host under SDL's dummy drivers, started and ended the same way
// by every test of it, and the input of a record read back headless.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/sdl/host_sdl.h"

namespace velnox_test {

// SDL's dummy video and sound drivers, the graphics closed and the PC
// services as at the start: the state a window host is made in.
void use_dummy_drivers();
// The window host made with `config` (and `clock`, when given) and made the
// current host; nullptr when it could not be made.
std::unique_ptr<pc::Host> start_sdl_host(const pc::WindowConfig& config,
                                         pc::HostClock* clock = nullptr);
// The host's window: the first one SDL knows; nullptr when there is none.
SDL_Window* host_window();
// No current host any more, `host` shut down and gone, the graphics closed
// and the PC services as at the start.
void end_sdl_host(std::unique_ptr<pc::Host>& host);
// A wait long enough for `host` to take in the events pushed: longer than
// it may run ahead of real time, so that it sleeps; the flag read after it
// reads the events even when the run is behind (as the game does in play).
void settle(pc::Host& host);
// Every key code now in the keyboard buffer: an end marker is typed after
// the keys under test, and the codes up to it are theirs.
std::vector<int> typed_codes(pc::Host& host);
// What a headless run of `record` reads: a key's code, `flag_reads` reads
// of the shift flags and a second key's code, spaced as "32 9 9 49".
std::string replayed_keys(const std::string& record, int flag_reads);

}  // namespace velnox_test
