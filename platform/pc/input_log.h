// Where the services report every input they take, at the one place each
// kind is read: keys from the buffer, the lines of gets, the keyboard flags
// and the clock. The program's recorder listens here; the services never
// know what it does with them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/keys.h"

namespace pc {

class InputLog {
 public:
  virtual ~InputLog() = default;
  // A key taken from the keyboard buffer.
  virtual void key(KeyPress key) = 0;
  // gets starts reading a line of at most `limit` characters, and has read
  // its Enter.
  virtual void begin_line(std::size_t limit) = 0;
  virtual void end_line() = 0;
  // A read of the keyboard flags, and of the clock.
  virtual void flags(uint8_t flags) = 0;
  virtual void time(int64_t seconds) = 0;
};

// The log the services report their reads to; none at start.
void set_input_log(InputLog* log);
InputLog* input_log();

}  // namespace pc
