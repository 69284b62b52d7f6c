// The recorder. Finished items are appended; the open one (a run of equal
// flag reads, or the keys of a line being typed) is rewritten in place at
// the end of the file at every read, so the file on disk is always a whole
// script. On a file that cannot be rewritten (a pipe), the open item is
// written once it is finished.
#include "app/recorder.h"

#include <cerrno>
#include <cstdio>

#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"

namespace pc {
namespace {

constexpr uint8_t kEnter = 13;
// The first line is an item: the replay skips the intro, or plays it, as the
// run did, whatever its command line says.
constexpr const char* kHeader =
    "intro play  # VELNOX record: velnox --headless --script FILE plays it again\n";
constexpr const char* kSkipIntroHeader =
    "intro skip  # VELNOX record: velnox --headless --script FILE plays it again\n";

bool printable(uint8_t ascii) { return ascii >= 32 && ascii <= 126; }

}  // namespace

Recorder::~Recorder() { close(); }

bool Recorder::open(const std::string& path, std::string& error) {
  close();
  std::string why;
  if (!file_.open(path, why)) {
    error = shown(path) + ": cannot write the record" + why;
    return false;
  }
  path_ = path;
  base_ = 0;
  tail_.clear();
  open_ = Open::kNone;
  line_.clear();
  failed_ = false;
  warned_unnamed_ = false;
  opening_ = true;
  append(skip_intro_ ? kSkipIntroHeader : kHeader);
  opening_ = false;
  if (failed_) {
    error = shown(path) + ": cannot write the record" + because(error_);
    abandon();
    return false;
  }
  return true;
}

bool Recorder::close() {
  if (!file_.is_open()) return !failed_;
  commit();
  // A record that failed is dropped: its name keeps what it held (a
  // script it was to replace stays whole).
  if (!file_.finish(!failed_) && !failed_) failed(errno);
  return !failed_;
}

void Recorder::abandon() { file_.abandon(); }

void Recorder::failed(int error) {
  if (!failed_ && !opening_) {
    std::fprintf(stderr, "velnox: %s: cannot write the record%s\n", shown(path_).c_str(),
                 because(error).c_str());
  }
  if (!failed_) error_ = error;
  failed_ = true;
}

void Recorder::write_at(long long at, const std::string& text) {
  if (!file_.is_open() || failed_ || text.empty()) return;
  if (file_.rewritable()) {
    if (!fsys::write_at(file_.fd(), text.data(), text.size(), static_cast<uint64_t>(at))) {
      failed(errno);
    }
  } else if (!write_all(file_.fd(), text.data(), text.size())) {
    failed(errno);
  }
}

// The open item becomes `text`: written over its old text where it stands.
void Recorder::set_tail(const std::string& text) {
  if (file_.rewritable()) {
    write_at(base_, text);
    if (text.size() < tail_.size() && file_.is_open() && !failed_ &&
        !fsys::cut(file_.fd(),
                   static_cast<uint64_t>(base_ + static_cast<long long>(text.size())))) {
      failed(errno);
    }
  }
  tail_ = text;
}

// The open item is finished: what follows goes after it.
void Recorder::commit() {
  if (!file_.rewritable()) write_at(base_, tail_);
  base_ += static_cast<long long>(tail_.size());
  tail_.clear();
  open_ = Open::kNone;
  line_.clear();
}

void Recorder::append(const std::string& text) {
  commit();
  write_at(base_, text);
  base_ += static_cast<long long>(text.size());
}

void Recorder::key(KeyPress key) {
  std::string item = key_item(key);
  if (item.empty()) {
    // Only keys no host makes; the replay will lack it.
    if (!warned_unnamed_) {
      std::fprintf(stderr, "velnox: a key with codes %d, %d cannot be recorded\n", key.ascii,
                   key.scan);
    }
    warned_unnamed_ = true;
    item = "# a key with codes " + std::to_string(key.ascii) + ", " + std::to_string(key.scan) +
           " has no name\n";
  }
  if (open_ == Open::kLine) {
    line_.push_back(key);
    set_tail(tail_ + item);
    return;
  }
  append(item);
}

void Recorder::begin_line(std::size_t limit) {
  commit();
  open_ = Open::kLine;
  line_limit_ = limit;
}

// A line item replays the same reads, buffer and echo only when every key
// but the last was a character that gets kept, and the last was Enter.
bool Recorder::line_exact() const {
  if (line_.empty() || line_.back().ascii != kEnter || line_.size() - 1 > line_limit_) {
    return false;
  }
  for (std::size_t k = 0; k + 1 < line_.size(); ++k) {
    if (!printable(line_[k].ascii)) return false;
  }
  return true;
}

void Recorder::end_line() {
  if (open_ != Open::kLine) return;
  if (line_exact()) {
    std::string text;
    for (std::size_t k = 0; k + 1 < line_.size(); ++k) text += static_cast<char>(line_[k].ascii);
    set_tail("line " + text + "\n");
  }
  commit();
}

void Recorder::flags(uint8_t flags) {
  flags = static_cast<uint8_t>(flags & 0x0F);
  if (open_ == Open::kHold && flags == hold_flags_) {
    ++hold_reads_;
  } else {
    commit();
    open_ = Open::kHold;
    hold_flags_ = flags;
    hold_reads_ = 1;
  }
  set_tail("hold " + flags_name(flags) + " " + std::to_string(hold_reads_) + "\n");
}

void Recorder::time(int64_t seconds) { append("time " + std::to_string(seconds) + "\n"); }

}  // namespace pc
