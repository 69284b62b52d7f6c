// The seam between the PC services and the machine under them. A host shows
// the screen, takes input, keeps time and drives the speaker; the services
// and the game never see what it is.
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

// The keyboard buffer, 15 keys like the PC's; further keys are dropped.
// A key is its character code and its scan code (character 0 for extended
// keys). Returns false when the key was dropped.
bool keyboard_push(uint8_t ascii, uint8_t scan);
void keyboard_clear();

// The text-mode console as the host shows it: 80 x 25 cells.
inline constexpr int kTextCols = 80, kTextRows = 25;
// The text screen's colours: 0 black, 1 light grey.
inline constexpr uint8_t kTextPalette[2][3] = {{0x00, 0x00, 0x00}, {0xAA, 0xAA, 0xAA}};
// Draws the text screen into 640 x 200 pixels of those two colours.
void render_text_screen(uint8_t* pixels);
// Writes the screen shown now as an indexed PNG: the 320 x 200 graphics
// screen, or the 640 x 200 text screen; true on success.
bool save_shown_screen(const char* path);
// Grows whenever the text screen changes.
uint64_t text_version();

// Puts every service back to its start: empty keyboard buffer, cleared
// console with the cursor home, generator seeded with 1, speaker off.
void reset_services();

}  // namespace pc
