// The script read as the run goes.
#include "app/script_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"
#include "hosts/shared/stop.h"

namespace pc {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

std::size_t items(const Script& s) { return s.keys.size() + s.holds.size() + s.times.size(); }

bool is_regular(int fd) { return fsys::info(fd).kind == fsys::Kind::kRegular; }
bool is_folder(int fd) { return fsys::info(fd).kind == fsys::Kind::kFolder; }

}  // namespace

ScriptStream::~ScriptStream() {
  if (fd_ >= 0) fsys::close(fd_);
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
    // A stop is taken between reads, as well as in a read that waits.
    if (stop_requested()) return Line::kStopped;
    const long long got = fsys::read_some(fd_, block_.data(), block_.size());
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
  return fsys::rewind(fd_);
}

bool ScriptStream::open(const std::string& path, std::string& error) {
  name_ = shown(path);
  // A FIFO waits here for its writer; a stop request ends the wait.
  fd_ = fsys::open_read(path, true);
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
  const Got got = more(Want::kKey, first_, kScriptAhead, error);
  if (got == Got::kStopped) error = name_ + ": interrupted";
  return got != Got::kError && got != Got::kStopped;
}

// Items of the kind wanted that lie past what could be read ahead are
// refused when they come (an earlier read would have had them), so a run
// that goes on plays exactly as if the whole script had been read first.
ScriptStream::Got ScriptStream::more(Want want, Script& into, std::size_t room,
                                     std::string& error) {
  if (fd_ < 0) return Got::kEnd;
  const std::size_t start = items(into);
  bool dropping = false;  // a key is sought past the room: other items are let go
  while (true) {
    if (!dropping && items(into) - start >= room) {
      if (want != Want::kKey) {
        (want == Want::kHold ? gave_up_hold_ : gave_up_time_) = true;
        return Got::kFull;
      }
      dropping = true;
    }
    std::string_view line;
    const Line got = next_line(line);
    if (got == Line::kEnd) return Got::kEnd;
    if (got == Line::kStopped) return Got::kStopped;
    if (got == Line::kError) {
      error = name_ + ": cannot read the script" + because(read_error_);
      return Got::kError;
    }
    scratch_.keys.clear();
    scratch_.holds.clear();
    scratch_.times.clear();
    const std::size_t carried = scratch_.carried.size();
    if (!lines_.take(line, scratch_, error)) {
      error = name_ + ": " + error;
      return Got::kError;
    }
    // The items that set the run's start stay in scratch_ too, so that the
    // reader still refuses a second one.
    if (scratch_.skip_intro) into.skip_intro = scratch_.skip_intro;
    if (scratch_.record) into.record = scratch_.record;
    into.carried.insert(into.carried.end(),
                        scratch_.carried.begin() + static_cast<std::ptrdiff_t>(carried),
                        scratch_.carried.end());
    const bool late_hold = gave_up_hold_ && !scratch_.holds.empty();
    const bool late_time = gave_up_time_ && !scratch_.times.empty();
    const bool late_key = dropping && !scratch_.keys.empty();
    if (late_hold || late_time || late_key) {
      error = name_ + ": line " + std::to_string(lines_.number()) + ": more than " +
              std::to_string(room) + " items of other kinds come before this " +
              (late_key    ? "key"
               : late_hold ? "hold"
                           : "time") +
              ", which an earlier read wanted";
      return Got::kError;
    }
    if (dropping) continue;
    into.keys.insert(into.keys.end(), scratch_.keys.begin(), scratch_.keys.end());
    into.holds.insert(into.holds.end(), scratch_.holds.begin(), scratch_.holds.end());
    into.times.insert(into.times.end(), scratch_.times.begin(), scratch_.times.end());
    if ((want == Want::kKey && !scratch_.keys.empty()) ||
        (want == Want::kHold && !scratch_.holds.empty()) ||
        (want == Want::kTime && !scratch_.times.empty())) {
      return Got::kItem;
    }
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
