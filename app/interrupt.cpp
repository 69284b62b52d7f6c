// The terminal's Ctrl-C becomes a stop request.
#include "app/interrupt.h"

#include <csignal>

#include "hosts/shared/stop.h"

namespace pc {
namespace {

extern "C" void on_interrupt(int) { request_stop(); }

}  // namespace

void catch_interrupt() { std::signal(SIGINT, on_interrupt); }

}  // namespace pc
