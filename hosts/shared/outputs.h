// The files a run writes (record, trace, sound log, WAV, shots): opened
// without waiting for a FIFO's reader, written without losing what a signal
// cuts short, and, for the files of lines, left ending with a whole line
// when a write fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Opens `path` for writing, made with mode 0666 less the umask; emptied when
// `truncate`. A FIFO with no reader is refused rather than waited for. -1 with
// `why` (" (a FIFO with no reader)", " (a folder)", or "") on failure.
int open_output(const std::string& path, bool truncate, std::string& why);

// Makes the hidden file DIR/.NAME.XXXXXX that is to take the place of `path`
// at the end, in its folder (so that the rename stays on one file system):
// beside what `path` names when it is a symbolic link (so that the link stays
// a link), with the mode of the file it replaces, or 0666 less the umask for
// a name not taken yet. Its descriptor,
// with `temp` and `target` set; -1 when it cannot be made.
int open_beside(const std::string& path, std::string& temp, std::string& target);

// The file written beside its name: renamed over `target` when `keep`, and
// removed when not or when the rename fails. True when it took its place.
// `temp` is emptied.
bool finish_beside(std::string& temp, const std::string& target, bool keep);

// Writes all `size` bytes. A write cut short by a signal goes on unless the
// run has been asked to stop. False on a failure (errno says why).
bool write_all(int fd, const void* data, std::size_t size);

// Closes an output's descriptor; false when the close reports a failure.
bool close_output(int fd);

// Whether the descriptor is a regular file (one that can be cut back and
// written at any offset).
bool is_regular_output(int fd);

// Cuts the file back to `size` bytes; false when it cannot.
bool cut_output(int fd, uint64_t size);

// Writes all `size` bytes at `offset` without moving the file's position;
// false when they are not all written.
bool write_output_at(int fd, const void* data, std::size_t size, uint64_t offset);

// Text as a message shows it: control bytes written as \xHH, so that a name
// or a word taken from the command line cannot drive the terminal.
std::string shown(std::string_view text);

// A file of lines, written in blocks of whole lines (or a line at a time when
// `each_line`). When a write fails the file is cut back to its last whole
// line (where it can be), nothing more is written, and close() says so.
class LineFile {
 public:
  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // `what` names the file in messages ("the sound log"). False with a
  // message in `error` when it cannot be made.
  bool open(const std::string& path, const char* what, bool each_line, std::string& error);
  bool is_open() const { return fd_ >= 0; }
  // One or more whole lines.
  void write(std::string_view lines);
  // Writes what is held and closes; false when a write failed at any time
  // (said once, on standard error, when it failed).
  bool close();
  bool failed() const { return failed_; }

 private:
  void flush();
  void fail();

  int fd_ = -1;
  std::string path_;
  const char* what_ = "";
  bool each_line_ = false;
  bool regular_ = false;
  bool failed_ = false;
  bool said_ = false;
  uint64_t written_ = 0;  // bytes in the file, all of whole lines
  std::string held_;
};

}  // namespace pc
