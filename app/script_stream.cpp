// The script read as the run goes.
#include "app/script_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hosts/shared/outputs.h"
#include "hosts/shared/stop.h"

namespace pc {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
// The most items open() reads before the first key.
constexpr std::size_t kFirstRoom = std::size_t{1} << 16;

std::size_t items(const Script& s) { return s.keys.size() + s.holds.size() + s.times.size(); }

// Opens for reading; a FIFO waits here for its writer, and a stop signal
// ends the wait (the call is not restarted).
int open_read(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR && !stop_requested());
  return fd;
}

bool is_regular(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool is_folder(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

ScriptStream::~ScriptStream() {
  if (fd_ >= 0) ::close(fd_);
}

ScriptStream::Line ScriptStream::next_line(std::string_view& line) {
  while (true) {
    if (pos_ < len_) {
      const std::string_view rest(block_.data() + pos_, len_ - pos_);
      const std::size_t end = rest.find('\n');
      if (end != std::string_view::npos) {
        pos_ += end + 1;
        if (pending_.empty()) {
          line = rest.substr(0, end);
        } else {
          pending_.append(rest.substr(0, std::min(end, kMaxScriptLine + 1 - pending_.size())));
          line_.swap(pending_);
          pending_.clear();
          line = line_;
        }
        return Line::kLine;
      }
      // Kept to one byte past the limit, which is enough to refuse the line.
      pending_.append(rest.substr(0, std::min(rest.size(), kMaxScriptLine + 1 - pending_.size())));
      pos_ = len_;
      if (pending_.size() > kMaxScriptLine) {
        line_.swap(pending_);
        pending_.clear();
        line = line_;
        return Line::kLine;
      }
    }
    const ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got < 0) {
      if (errno == EINTR && !stop_requested()) continue;
      if (errno == EINTR) return Line::kStopped;
      read_error_ = errno;
      return Line::kError;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(got);
    if (got == 0) {
      if (pending_.empty()) return Line::kEnd;
      line_.swap(pending_);
      pending_.clear();
      line = line_;
      return Line::kLine;
    }
  }
}

bool ScriptStream::rewind() {
  pos_ = len_ = 0;
  pending_.clear();
  lines_ = ScriptLines{};
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool ScriptStream::open(const std::string& path, std::string& error) {
  name_ = shown(path);
  fd_ = open_read(path);
  if (fd_ < 0 || is_folder(fd_)) {
    const bool stopped = fd_ < 0 && errno == EINTR;
    error = name_ + (stopped ? ": interrupted" : ": cannot read the script");
    return false;
  }
  block_.resize(kBlock);
  if (is_regular(fd_)) {
    // Checked whole first, a line at a time, keeping nothing.
    Script scratch;
    std::string_view line;
    while (true) {
      const Line got = next_line(line);
      if (got == Line::kEnd) break;
      if (got != Line::kLine) {
        error = name_ + (got == Line::kStopped ? ": interrupted" : ": cannot read the script");
        return false;
      }
      if (!lines_.take(line, scratch, error)) {
        error = name_ + ": " + error;
        return false;
      }
      scratch.keys.clear();
      scratch.holds.clear();
      scratch.times.clear();
    }
    if (!rewind()) {
      error = name_ + ": cannot read the script";
      return false;
    }
  }
  // Up to the first key, so that a first line without an end (an endless
  // device) is refused before the run.
  const Got got = more(Want::kKey, first_, kFirstRoom, error);
  if (got == Got::kStopped) error = name_ + ": interrupted";
  return got != Got::kError && got != Got::kStopped;
}

ScriptStream::Got ScriptStream::more(Want want, Script& into, std::size_t room,
                                     std::string& error) {
  if (fd_ < 0) return Got::kEnd;
  const std::size_t start = items(into);
  while (true) {
    std::string_view line;
    const Line got = next_line(line);
    if (got == Line::kEnd) return Got::kEnd;
    if (got == Line::kStopped) return Got::kStopped;
    if (got == Line::kError) {
      error = name_ + ": cannot read the script" + because(read_error_);
      return Got::kError;
    }
    const std::size_t keys = into.keys.size(), holds = into.holds.size(), times = into.times.size();
    if (!lines_.take(line, into, error)) {
      error = name_ + ": " + error;
      return Got::kError;
    }
    if ((want == Want::kKey && into.keys.size() > keys) ||
        (want == Want::kHold && into.holds.size() > holds) ||
        (want == Want::kTime && into.times.size() > times)) {
      return Got::kItem;
    }
    if (items(into) - start > room) return Got::kFull;
  }
}

bool load_script(const std::string& path, Script& script, std::string& error) {
  ScriptStream stream;
  if (!stream.open(path, error)) return false;
  Script all = std::move(stream.first());
  while (true) {
    const ScriptStream::Got got =
        stream.more(ScriptStream::Want::kKey, all, static_cast<std::size_t>(-1) / 2, error);
    if (got == ScriptStream::Got::kEnd) break;
    if (got == ScriptStream::Got::kStopped) {
      error = shown(path) + ": interrupted";
      return false;
    }
    if (got == ScriptStream::Got::kError) return false;
  }
  script.keys.insert(script.keys.end(), all.keys.begin(), all.keys.end());
  script.holds.insert(script.holds.end(), all.holds.begin(), all.holds.end());
  script.times.insert(script.times.end(), all.times.begin(), all.times.end());
  if (all.skip_intro) script.skip_intro = all.skip_intro;
  if (all.record) script.record = all.record;
  script.carried.insert(script.carried.end(), all.carried.begin(), all.carried.end());
  return true;
}

}  // namespace pc
