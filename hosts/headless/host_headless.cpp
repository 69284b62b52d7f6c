// The headless host.
#include "hosts/headless/host_headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "hosts/shared/file_system.h"
#include "hosts/shared/png.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace pc {
namespace {

// A shot replaces only a shot: a name not taken, or a plain PNG file (not a
// link, not a second name of another file), as earlier runs leave them.
bool shot_may_replace(const std::string& path) {
  const fsys::Info info = fsys::link_info(path);
  if (info.kind == fsys::Kind::kMissing) return info.error == ENOENT;
  if (info.kind != fsys::Kind::kRegular || info.links != 1) return false;
  constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  char head[8] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(head, sizeof head) && std::memcmp(head, kSignature, sizeof head) == 0;
}

}  // namespace

HeadlessHost::HeadlessHost(Script script, HeadlessConfig config)
    : config_(std::move(config)),
      keys_(script.keys.begin(), script.keys.end()),
      holds_(script.holds.begin(), script.holds.end()),
      times_(script.times.begin(), script.times.end()) {}

HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::open_outputs(std::string& error) {
  if (!config_.shots.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config_.shots, ec);
    if (!std::filesystem::is_directory(config_.shots, ec)) {
      error = shown(config_.shots) + ": cannot make the shots folder";
      return false;
    }
    if (!fsys::writable_folder(config_.shots)) {
      error = shown(config_.shots) + ": cannot write the shots (the folder is read-only)";
      return false;
    }
    // A file in the folder under a shot's name that is not a shot would be
    // lost to one.
    for (const auto& entry : std::filesystem::directory_iterator(config_.shots, ec)) {
      const std::string name = entry.path().filename().string();
      if (is_shot_name(name) && !shot_may_replace(entry.path().string())) {
        error =
            shown(entry.path().string()) + ": not a shot, in the shots folder under a shot's name";
        return false;
      }
    }
  }
  if (!config_.sound_log.empty() &&
      !sound_log_.open(config_.sound_log, "the sound log", false, error)) {
    return false;
  }
  if (!config_.wav.empty()) {
    std::string why;
    if (!wav_file_.open(config_.wav, why)) {
      error = shown(config_.wav) + ": cannot write the sound" + why;
      sound_log_.close();
      return false;
    }
  }
  return true;
}

void HeadlessHost::end_interrupted() {
  // A closed standard output has been said already.
  if (config_.notes && !stdout_failed_) std::fputs("velnox: interrupted; ending\n", stderr);
  pc::exit(0);
}

void HeadlessHost::wait_for_key() {
  if (stop_requested()) end_interrupted();
  if (keys_.empty() && more_) {
    more_(Input::kKey);
    if (stop_requested()) end_interrupted();
  }
  if (keys_.empty()) {
    // Like a closed window: the run ends here.
    if (config_.notes) std::fputs("velnox: the script has no more keys; ending\n", stderr);
    pc::exit(0);
  }
  const KeyPress key = keys_.front();
  keys_.pop_front();
  keyboard_push(key.ascii, key.scan);
}

uint8_t HeadlessHost::flags() {
  if (flags_source_) return flags_source_();
  if (holds_.empty() && more_) more_(Input::kHold);
  if (holds_.empty()) return 0;
  HoldItem& hold = holds_.front();
  const uint8_t f = hold.flags;
  if (--hold.reads <= 0) holds_.pop_front();
  return f;
}

int64_t HeadlessHost::clock_seconds() {
  if (times_.empty() && more_) more_(Input::kTime);
  if (!times_.empty()) {
    const int64_t t = times_.front();
    times_.pop_front();
    return t;
  }
  // A clock started near its largest value stops there rather than overflow.
  const int64_t elapsed = ms_ / 1000;
  return config_.clock > std::numeric_limits<int64_t>::max() - elapsed
             ? std::numeric_limits<int64_t>::max()
             : config_.clock + elapsed;
}

void HeadlessHost::speaker(unsigned hz) {
  // A whole game makes millions of beeps: events are kept only when asked for.
  if (config_.keep_speaker_calls) calls_.push_back(SpeakerEvent{ms_, hz});
  if (hz == hz_) return;
  hz_ = hz;
  if (wav_file_.is_open() && !wav_file_.full()) {
    wav_.change(ms_, hz);
    if (wav_file_.full()) wav_full();
  }
  if (sound_log_.is_open()) {
    char line[48];
    const int n =
        hz == 0 ? std::snprintf(line, sizeof line, "%lld off\n", static_cast<long long>(ms_))
                : std::snprintf(line, sizeof line, "%lld %u\n", static_cast<long long>(ms_), hz);
    sound_log_.write(std::string_view(line, static_cast<std::size_t>(n)));
  }
}

// The WAV file has reached the most a WAV file can say: it ends there.
void HeadlessHost::wav_full() {
  if (wav_full_said_) return;
  wav_full_said_ = true;
  std::fprintf(stderr,
               "velnox: %s: the sound is longer than a WAV file can hold (about 12 hours); "
               "the file ends there\n",
               shown(config_.wav).c_str());
}

void HeadlessHost::before_key_read() { take_shot(); }

void HeadlessHost::console_output(std::string_view text) {
  console_.append(text);
  if (!config_.echo_stdout) return;
  // Standard output gets the text without escape sequences: they were meant
  // for the console's cursor, not for the terminal's.
  std::string plain;
  for (const char c : text) {
    if (escape_ == 0) {
      if (c == '\x1b') {
        escape_ = 1;
      } else {
        plain.push_back(c);
      }
    } else if (escape_ == 1) {
      escape_ = c == '[' ? 2 : 0;
    } else if (c >= 0x40 && c <= 0x7E) {
      escape_ = 0;
    }
  }
  write_stdout(plain);
}

// Standard output is an output of the run too: a failure is said once and
// makes the run's status 3; with nobody reading it any more (a closed pipe)
// the run ends at its next wait, as on Ctrl-C.
void HeadlessHost::write_stdout(std::string_view text) {
  if (stdout_failed_ || text.empty()) return;
  if (write_all(standard_output(), text.data(), text.size())) return;
  const int why = errno;
  if (why == EINTR && stop_requested()) return;  // the run is ending anyway
  stdout_failed_ = true;
  outputs_failed_ = true;
  std::fprintf(stderr, "velnox: standard output: cannot write (%s)\n", std::strerror(why));
  if (why == EPIPE) request_stop();
}

void HeadlessHost::shutdown(int status) {
  (void)status;
  if (shut_) return;
  shut_ = true;
  take_shot();
  if (config_.echo_stdout) write_stdout("\n");
  if (sound_log_.is_open() && !sound_log_.close()) outputs_failed_ = true;
  if (wav_file_.is_open()) {
    if (!wav_file_.full()) wav_.finish(ms_);
    if (wav_file_.full()) {
      wav_full();
      outputs_failed_ = true;
    }
    if (!wav_file_.finish()) {
      std::fprintf(stderr, "velnox: %s: cannot write the sound%s\n", shown(config_.wav).c_str(),
                   because(wav_file_.error()).c_str());
      outputs_failed_ = true;
    }
  }
  if (shots_failed_) outputs_failed_ = true;
}

void HeadlessHost::add_keys(const std::vector<KeyPress>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void HeadlessHost::add_hold(uint8_t flags, int64_t reads) {
  if (reads <= 0) return;
  if (!holds_.empty() && holds_.back().flags == flags &&
      holds_.back().reads <= std::numeric_limits<int64_t>::max() - reads) {
    holds_.back().reads += reads;
    return;
  }
  holds_.push_back(HoldItem{flags, reads});
}

void HeadlessHost::take_shot() {
  if (config_.shots.empty() || shots_failed_) return;
  char name[24];
  std::snprintf(name, sizeof name, "%03d.png", shots_ + 1);
  const std::string path = (std::filesystem::path(config_.shots) / name).string();
  if (!shot_may_replace(path) || !save_shown_screen(path.c_str())) {
    // Said once: the shots stop there, so that those kept run without a gap.
    std::fprintf(stderr, "velnox: %s: cannot write the shot; no more shots are taken\n",
                 shown(path).c_str());
    shots_failed_ = true;
    return;
  }
  ++shots_;
}

}  // namespace pc
