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
// `why` (" (a FIFO with no reader)", " (a folder)", or the system's reason in
// brackets) on failure. The descriptor blocks, for stdio.
int open_output(const std::string& path, bool truncate, std::string& why);

// " (REASON)" for an error number, as messages end.
std::string because(int error);

// The name "-" and any name of the file standard output is: an output there
// is standard output, and the console text then stays off it.
bool is_standard_output(const std::string& path);

// The descriptor the console text goes to standard output through: one of
// its own, non-blocking where it can be, so that a stalled reader does not
// hold a stop request back. Made at the first call.
int standard_output();

// A shot's name in the shots folder: three digits or more, then ".png".
bool is_shot_name(const std::string& name);

// An output file as a run writes it. A regular file (or a name not taken
// yet) is written to a hidden file DIR/.NAME.XXXXXX beside what the name
// leads to (links followed), locked by the run while it writes, and takes
// the name at finish(): the name holds one whole run's output or what it
// held before. Hidden files of that name that no live run holds are removed
// first. A stream (a pipe, a FIFO, a device, standard output) is written in
// place. Writes never wait on a stalled reader past a stop request.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with `why` (as open_output gives it) when it cannot be made.
  bool open(const std::string& path, std::string& why);
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // A regular file written from its start: it may be rewritten and cut.
  bool rewritable() const { return rewritable_; }
  // Closes; the hidden file takes the name when `keep`, or is removed.
  // False when the close or the rename failed (errno says why).
  bool finish(bool keep);
  // Closes and removes the hidden file.
  void abandon() { (void)finish(false); }

 private:
  int fd_ = -1;
  bool rewritable_ = false;
  std::string temp_, target_;
};

// Writes all `size` bytes. A write cut short by a signal goes on; one that
// would wait on a reader waits in short steps. Once the run has been asked
// to stop, a write that would wait, or came out short, fails (errno EINTR). False on a failure
// (errno says why).
bool write_all(int fd, const void* data, std::size_t size);

// Text as a message shows it: control bytes written as \xHH, so that a name
// or a word taken from the command line cannot drive the terminal.
std::string shown(std::string_view text);

// A file of lines (an OutputFile), written in blocks of whole lines (or a
// line at a time when `each_line`). When a write fails the file is cut back
// to its last whole line (where it can be), nothing more is written, and
// close() says so; it still takes its name, with the lines it holds.
class LineFile {
 public:
  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // `what` names the file in messages ("the sound log"). False with a
  // message in `error` when it cannot be made.
  bool open(const std::string& path, const char* what, bool each_line, std::string& error);
  bool is_open() const { return file_.is_open(); }
  // One or more whole lines.
  void write(std::string_view lines);
  // Writes what is held and closes; false when a write failed at any time
  // (said once, on standard error, when it failed).
  bool close();
  bool failed() const { return failed_; }

 private:
  void flush();
  void fail(int error);

  OutputFile file_;
  std::string path_;
  const char* what_ = "";
  bool each_line_ = false;
  bool failed_ = false;
  bool said_ = false;
  uint64_t written_ = 0;  // bytes in the file, all of whole lines
  std::string held_;
};

}  // namespace pc
