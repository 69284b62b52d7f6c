// Ctrl-C in the terminal that started a headless run: the run ends at its
// next wait with status 0, as a closed window ends the window host's, so its
// last shot, sound log and WAV file are still written.
#pragma once

namespace pc {

void catch_interrupt();  // installs the SIGINT handler
bool interrupted();
void clear_interrupt();

}  // namespace pc
