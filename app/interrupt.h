// Ctrl-C in the terminal that started the run: the run ends at its
// next wait with status 0 (a stop request, hosts/shared/stop.h).
#pragma once

namespace pc {

void catch_interrupt();  // installs the SIGINT handler

}  // namespace pc
