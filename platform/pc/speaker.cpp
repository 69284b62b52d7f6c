// The PC speaker: a tone from sound until nosound, sounded by the host.
#include "platform/pc/host.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace pc {
namespace {

int sound_count = 0;

}  // namespace

void sound(unsigned hz) {
  ++sound_count;
  host().speaker(hz);
}

void nosound() { host().speaker(0); }

int sound_calls() { return sound_count; }

void reset_speaker() {
  sound_count = 0;
  host().speaker(0);
}

}  // namespace pc
