// The console's stop events become a stop request (Windows): Ctrl-C,
// Ctrl-Break, the console window closing, the user logging off and the
// system shutting down. Windows has no SIGHUP or SIGPIPE; a closed pipe is a
// failed write, which is reported.
#include <windows.h>

#include "app/interrupt.h"
#include "hosts/shared/stop.h"

namespace pc {
namespace {

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      request_stop();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this handler returns: it waits instead, while
      // the run ends at its next wait and completes its files (which ends
      // this thread with the process), within the system's own time limit.
      request_stop();
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void catch_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

}  // namespace pc
