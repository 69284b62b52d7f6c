// The PC speaker on SDL's sound device: changes are stamped on the monotonic
// clock and rendered by the device's callback a fixed latency later
// (speaker_stream.h).
#pragma once

#include <SDL_audio.h>

#include <cstdint>

#include "hosts/sdl/speaker_stream.h"

namespace pc {

class SdlSpeaker {
 public:
  SdlSpeaker() = default;
  ~SdlSpeaker() { close(); }
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Opens the default device; without one it warns once on standard error
  // and gives false, and changes are then dropped.
  bool open();
  void close();
  bool is_open() const { return device_ != 0; }

  // The device stops asking for sound while the game is paused.
  void set_paused(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }
  void set_volume(int volume) { stream_.set_volume(volume); }

  // The speaker sounds hz (0: off) from game time at_ns on.
  void change(int64_t at_ns, unsigned hz) {
    if (device_ != 0) stream_.change(at_ns, hz);
  }

 private:
  static void SDLCALL callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  SpeakerStream stream_;
};

}  // namespace pc
