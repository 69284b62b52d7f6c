// The stop signals become a stop request (POSIX systems).
#include "app/interrupt.h"

#include <csignal>
#include <initializer_list>

#include "hosts/shared/stop.h"

namespace pc {
namespace {

extern "C" void on_stop_signal(int) { request_stop(); }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace pc
