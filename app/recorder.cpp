// The recorder. Finished items are appended; the open one (a run of equal
// flag reads, or the keys of a line being typed) is rewritten in place at
// the end of the file at every read, so the file on disk is always a whole
// script. On a file that cannot be rewritten (a pipe), the open item is
// written once it is finished.
#include "app/recorder.h"

#include <sys/stat.h>
#include <unistd.h>


#include "hosts/shared/outputs.h"

namespace pc {
namespace {

constexpr uint8_t kEnter = 13;
constexpr const char* kHeader = "# VELNOX record: velnox --headless --script FILE plays it again\n";
constexpr const char* kSkipIntroHeader =
    "# VELNOX record: velnox --headless --skip-intro --script FILE plays it again\n";

bool printable(uint8_t ascii) { return ascii >= 32 && ascii <= 126; }

}  // namespace

std::string flags_name(uint8_t flags) {
  struct Bit {
    uint8_t bit;
    const char* name;
  };
  constexpr Bit kBits[] = {
      {kRightShift, "rshift"}, {kLeftShift, "lshift"}, {kCtrl, "ctrl"}, {kAlt, "alt"}};
  std::string out;
  for (const Bit& b : kBits) {
    if ((flags & b.bit) == 0) continue;
    if (!out.empty()) out += '+';
    out += b.name;
  }
  return out.empty() ? "none" : out;
}

std::string key_item(KeyPress key) {
  const std::string name = key_name(key.ascii, key.scan);
  return name.empty() ? std::string{} : "key " + name + "\n";
}

Recorder::~Recorder() { close(); }

bool Recorder::open(const std::string& path, bool beside, std::string& error) {
  close();
  error = shown(path) + ": cannot write the record";
  std::string why;
  int fd = -1;
  if (beside) {
    fd = open_beside(path, beside_, target_);
  } else {
    fd = open_output(path, true, why);
  }
  if (fd >= 0) file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    if (fd >= 0) ::close(fd);
    finish_beside(beside_, target_, false);
    error += why;
    return false;
  }
  path_ = path;
  struct stat info {};
  seekable_ = ::fstat(::fileno(file_), &info) == 0 && S_ISREG(info.st_mode);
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
    abandon();
    return false;
  }
  return true;
}

bool Recorder::close() {
  if (file_ == nullptr) return !failed_;
  commit();
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) failed();
  if (std::fclose(file_) != 0) failed();
  file_ = nullptr;
  if (!beside_.empty() && !finish_beside(beside_, target_, !failed_)) failed();
  return !failed_;
}

void Recorder::abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  finish_beside(beside_, target_, false);
}

void Recorder::failed() {
  if (!failed_ && !opening_) {
    std::fprintf(stderr, "velnox: %s: cannot write the record\n", shown(path_).c_str());
  }
  failed_ = true;
}

void Recorder::write_at_end(const std::string& text) {
  if (file_ == nullptr || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    failed();
  }
}

// The open item becomes `text`: written over its old text where it stands.
void Recorder::set_tail(const std::string& text) {
  if (file_ != nullptr && seekable_) {
    if (::fseeko(file_, static_cast<off_t>(base_), SEEK_SET) != 0) failed();
    write_at_end(text);
    if (text.size() < tail_.size() &&
        ::ftruncate(::fileno(file_),
                    static_cast<off_t>(base_ + static_cast<long long>(text.size()))) != 0) {
      failed();
    }
  }
  tail_ = text;
}

// The open item is finished: what follows goes after it.
void Recorder::commit() {
  if (!seekable_) write_at_end(tail_);
  base_ += static_cast<long long>(tail_.size());
  tail_.clear();
  open_ = Open::kNone;
  line_.clear();
}

void Recorder::append(const std::string& text) {
  commit();
  write_at_end(text);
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
