// The signals that end a run from outside: Ctrl-C in the terminal (SIGINT),
// SIGTERM and a closed terminal (SIGHUP) become a stop request
// (hosts/shared/stop.h), so the run ends at its next wait with status 0 and
// its files complete. They do not restart the system call they cut short, so
// a wait on the system (an open, a read) ends too. SIGPIPE is ignored: a
// closed standard output or FIFO is then a failed write, which is reported.
#pragma once

namespace pc {

void catch_stop_signals();

}  // namespace pc
