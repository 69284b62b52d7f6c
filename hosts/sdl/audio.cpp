// The speaker's sound device, opened quietly.
#include "hosts/sdl/audio.h"

#include <SDL.h>

#include <cstdio>

#include "hosts/sdl/quiet_stderr.h"
#include "hosts/shared/sleeper.h"
#include "hosts/shared/synth.h"

namespace pc {
namespace {

bool warn(QuietStderr& quiet) {
  quiet.restore();
  std::fprintf(stderr, "velnox: no sound device (%s); playing on without sound\n", SDL_GetError());
  return false;
}

}  // namespace

bool SdlSpeaker::open() {
  // The sound libraries under SDL print their own complaints when there is
  // no device; one line of ours says it all.
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return warn(quiet);
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  // A period as long as the key-to-sound delay allows: the fewer, larger
  // wakes the better.
  want.samples = static_cast<Uint16>(SpeakerStream::kPeriodSamples);
  want.callback = &SdlSpeaker::callback;
  stream_.reopen();
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    warn(quiet);
    close();
    return false;
  }
  // The device may keep a period of its own choosing.
  period_ = have.samples != 0 ? have.samples : want.samples;
  stream_.set_period(period_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSpeaker::close() {
  // A callback asleep holds SDL's lock on the device, which closing takes.
  if (device_ != 0) {
    stream_.wake_for_close();
    SDL_CloseAudioDevice(device_);
  }
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

void SDLCALL SdlSpeaker::callback(void* self, Uint8* stream, int len) {
  auto& speaker = *static_cast<SdlSpeaker*>(self);
  speaker.callbacks_.fetch_add(1, std::memory_order_relaxed);
  // A paused SDL device still wakes its thread every period to play
  // silence; sleeping here wakes it not at all until there is sound again.
  speaker.stream_.sleep_while_idle();
  const int64_t now = monotonic_ns();
  const std::size_t n = static_cast<std::size_t>(len) / sizeof(float);
  speaker.stream_.fill(reinterpret_cast<float*>(stream), n, now);
  // Each of the block's samples reaches the device this long after the game
  // time it stands for.
  const int64_t delay = now - (speaker.stream_.stream_time_ns() -
                               static_cast<int64_t>(n) * 1'000'000'000 / kSampleRate);
  speaker.total_delay_.fetch_add(delay, std::memory_order_relaxed);
  if (delay > speaker.longest_delay_.load(std::memory_order_relaxed)) {
    speaker.longest_delay_.store(delay, std::memory_order_relaxed);
  }
}

}  // namespace pc
