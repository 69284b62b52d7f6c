// The window fed by a replay.
#include "app/replay_host.h"

#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace pc {
namespace {
constexpr uint8_t kEsc = 27;
}  // namespace

void WindowReplayHost::start_real_time() {
  if (real_) return;
  real_ = true;
  window_.speaker(hz_);
}

void WindowReplayHost::drop_watcher_keys() {
  uint8_t ascii = 0, scan = 0;
  while (keyboard_pop(ascii, scan)) {
    if (ascii == kEsc) {
      ended_by_watcher_ = true;
      pc::exit(0);
    }
  }
}

void WindowReplayHost::wait(unsigned ms) {
  // The script's clock goes on in step with the game's time in both
  // phases, so that a replay without a clock reading for every wave reads
  // the same clock as on the headless host.
  script_.wait(ms);
  if (!real_) return;
  window_.wait(ms);
  drop_watcher_keys();
}

void WindowReplayHost::wait_for_key() {
  drop_watcher_keys();
  script_.wait_for_key();
}

uint8_t WindowReplayHost::flags() {
  if (real_) {
    (void)window_.flags();  // the window keeps time and reads its events
    drop_watcher_keys();
  }
  return script_.flags();
}

int64_t WindowReplayHost::clock_seconds() {
  if (real_) (void)window_.clock_seconds();
  return script_.clock_seconds();
}

void WindowReplayHost::speaker(unsigned hz) {
  hz_ = hz;
  if (real_) window_.speaker(hz);
}

void WindowReplayHost::before_key_read() {
  if (real_) window_.before_key_read();
  drop_watcher_keys();
}

void WindowReplayHost::hold_last_screen() {
  start_real_time();
  window_.before_key_read();  // shows the screen as it stands
  keyboard_clear();
  window_.wait_for_key();
  keyboard_clear();
}

void WindowReplayHost::shutdown(int status) {
  script_.shutdown(status);
  window_.shutdown(status);
}

}  // namespace pc
