// A script file read as the run takes its items, so that memory follows
// what is read ahead and not the file: a script of any length, or a pipe
// that never ends, runs in a few megabytes. A regular file is read through
// once first, so that a malformed line refuses the run before it starts; a
// pipe's bad line ends the run when it is reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"
#include "hosts/shared/script_input.h"

namespace pc {

class ScriptStream {
 public:
  enum class Want { kKey, kHold, kTime };
  enum class Got { kItem, kEnd, kFull, kError, kStopped };

  ScriptStream() = default;
  ~ScriptStream();
  ScriptStream(const ScriptStream&) = delete;
  ScriptStream& operator=(const ScriptStream&) = delete;

  // Opens the file (a FIFO waits for its writer; a stop signal ends the
  // wait), checks a regular file whole, and reads up to the first key, or
  // the first intro item. False with `error` (starting with the file's
  // name; "interrupted" after a stop request).
  bool open(const std::string& path, std::string& error);
  // The items read by open().
  Script& first() { return first_; }
  // The number of the last line read.
  int64_t line() const { return lines_.number(); }

  // Reads lines into `into` (appending) until one gives an item of the kind
  // wanted (kItem), the file ends (kEnd), more than `room` items have come
  // without one (kFull), a line is malformed or cannot be read (kError, with
  // `error` as open gives it), or a stop is requested (kStopped).
  Got more(Want want, Script& into, std::size_t room, std::string& error);

 private:
  enum class Line { kLine, kEnd, kError, kStopped };
  Line next_line(std::string_view& line);
  bool rewind();

  int fd_ = -1;
  std::string name_;  // as messages show it
  ScriptLines lines_;
  Script first_;
  std::vector<char> block_;
  std::size_t pos_ = 0, len_ = 0;
  std::string pending_;  // a line begun in an earlier block, never past the limit
  std::string line_;     // the line given when it spans blocks
  int read_error_ = 0;
};

// Reads and parses a whole script file (or a pipe), a line at a time;
// errors start with the file's name. A stop request while it waits for
// input ends it with an error that says "interrupted".
bool load_script(const std::string& path, Script& script, std::string& error);

}  // namespace pc
