// The seam between the PC services and the machine under them: what a host
// implements. A host shows the screen, takes input, keeps time and drives
// the speaker; the services and the game never see what it is. What a host
// may call in return is in host_services.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

class Host {
 public:
  virtual ~Host() = default;

  // Milliseconds on the host's monotonic clock (virtual on the headless host).
  virtual int64_t now_ms() = 0;
  // Waits ms milliseconds from the call; input is taken and the screen
  // shown meanwhile.
  virtual void wait(unsigned ms) = 0;
  // Called while a key is wanted and the keyboard buffer is empty: returns
  // once a key has been pushed with keyboard_push, or ends the run.
  virtual void wait_for_key() = 0;
  // The held SHIFT / CTRL / ALT keys as the BIOS flag byte.
  virtual uint8_t flags() = 0;
  // The clock, seconds since 1970.
  virtual int64_t clock_seconds() = 0;
  // The speaker sounds hz from now on; 0 turns it off.
  virtual void speaker(unsigned hz) = 0;
  // A key code is about to be read.
  virtual void before_key_read() {}
  // Text handed to the console (printf and the echo of gets), as written:
  // escape sequences included.
  virtual void console_output(std::string_view text) { (void)text; }
  // The run ends with this status: last shot, window closed, audio stopped.
  virtual void shutdown(int status) { (void)status; }
};

// The host the services run on; none at start.
void set_host(Host* host);
Host& host();

}  // namespace pc
