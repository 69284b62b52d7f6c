// The PC speaker as sound: a square wave from timestamped frequency changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct SpeakerEvent {
  int64_t ms;   // when, in milliseconds of the host's clock
  unsigned hz;  // 0 = off
};

// Renders the speaker from `events` up to end_ms as 48 kHz mono 16-bit PCM
// into a WAV file; true on success.
bool render_wav(const std::string& path, const std::vector<SpeakerEvent>& events,
                int64_t end_ms);

}  // namespace pc
