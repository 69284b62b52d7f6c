// The millisecond delay and the clock, both kept by the host.
#include "platform/host.h"
#include "platform/pc.h"

namespace pc {

void delay(unsigned ms) { host().wait(ms); }

int64_t time() { return host().clock_seconds(); }

}  // namespace pc
