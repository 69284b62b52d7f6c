// A headless PC for tests: virtual time, scripted input, a speaker log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velnox_test {

struct SpeakerChange {
  int64_t ms;   // virtual clock in milliseconds
  unsigned hz;  // 0 when the speaker goes off
};

// While alive, the PC services run on a fresh headless host fed by `script`
// (the --script format). Graphics, the PC services and the game state are put
// back to their start values on construction. Graphics start closed (text mode).
class Headless {
 public:
  explicit Headless(std::string_view script = "");
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Runs f. Returns the status if f ended the program through pc::exit (or the
  // script ran out of keys: status 0), and -1 if f returned normally.
  int run(const std::function<void()>& f);

  // Adds input at the end of the script's streams.
  void key(std::string_view name_or_char);  // as the script's `key` item
  void line(std::string_view text);         // as `line`
  void hold(uint8_t flags, int reads);      // as `hold`
  // When set, every keyboard-flag read asks this instead of the holds.
  void flags_source(std::function<uint8_t()> source);

  int64_t now_ms() const;                             // virtual clock
  const std::vector<SpeakerChange>& speaker() const;  // every sound/nosound
  int sound_calls() const;                            // sound() calls only
  std::string console() const;                        // all console text written
  int keys_read() const;                              // getch calls so far
};

// Opens graphics as the program does (driver 1, mode 0).
void open_graphics();
// Counts the screen pixels of colour c inside the rectangle, both corners included.
int count_pixels(int left, int top, int right, int bottom, int c);
// Fills the sprite table from the built VELNOX.BMP.
void load_built_sprites();

}  // namespace velnox_test
