// The millisecond delay and the clock, both kept by the host.
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/recorder.h"

namespace pc {

void delay(unsigned ms) { host().wait(ms); }

int64_t time() {
  const int64_t seconds = host().clock_seconds();
  if (Recorder* r = recorder()) r->time(seconds);
  return seconds;
}

}  // namespace pc
