// A replay watched in the window: the window shows the screen and sounds
// the speaker, the replay's script gives every key, flag read and clock
// reading. Up to the game's first frame the run goes in virtual time (the
// menus the replay answers at once); from then on in real time, with sound.
// The watcher's keys never reach the game: Esc ends the replay, the others
// are dropped; closing the window ends it too.
#pragma once

#include <cstdint>
#include <string_view>

#include "hosts/headless/host_headless.h"
#include "platform/pc/host.h"

namespace pc {

class WindowReplayHost final : public Host {
 public:
  WindowReplayHost(Host& window, HeadlessHost& script) : window_(window), script_(script) {}

  // From now on the run goes in real time.
  void start_real_time();
  // The replay's game has ended: its last screen stays until the watcher
  // presses a key or closes the window.
  void hold_last_screen();
  // Whether the watcher ended the replay with Esc.
  bool ended_by_watcher() const { return ended_by_watcher_; }

  int64_t now_ms() override { return real_ ? window_.now_ms() : script_.now_ms(); }
  void wait(unsigned ms) override;
  void wait_for_key() override;
  uint8_t flags() override;
  int64_t clock_seconds() override;
  void speaker(unsigned hz) override;
  void before_key_read() override;
  void console_output(std::string_view text) override { window_.console_output(text); }
  void shutdown(int status) override;

 private:
  // Takes the watcher's keys out of the buffer: Esc ends the run.
  void drop_watcher_keys();

  Host& window_;
  HeadlessHost& script_;
  bool real_ = false;
  unsigned hz_ = 0;
  bool ended_by_watcher_ = false;
};

}  // namespace pc
