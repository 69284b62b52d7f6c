// The millisecond delay and the clock, both kept by the host.
#include "platform/pc/host.h"
#include "platform/pc/input_log.h"
#include "platform/pc/pc.h"

namespace pc {

void delay(unsigned ms) { host().wait(ms); }

int64_t time() {
  const int64_t seconds = host().clock_seconds();
  if (InputLog* r = input_log()) r->time(seconds);
  return seconds;
}

}  // namespace pc
