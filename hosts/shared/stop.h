// A request from outside the game (Ctrl-C in the terminal) to end the run at
// its next wait with status 0, as a closed window ends it, so that its last
// shot, sound log and WAV file are still written. Safe to set from a signal
// handler; the hosts look at it in their waits.
#pragma once

namespace pc {

void request_stop();
bool stop_requested();
void clear_stop();

}  // namespace pc
