// The stop request: one flag a signal handler may set.
#include "hosts/shared/stop.h"

#include <csignal>

namespace pc {
namespace {

volatile std::sig_atomic_t requested = 0;

}  // namespace

void request_stop() { requested = 1; }
bool stop_requested() { return requested != 0; }
void clear_stop() { requested = 0; }

}  // namespace pc
