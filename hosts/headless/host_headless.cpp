// The headless host.
#include "hosts/headless/host_headless.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "hosts/shared/png.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace pc {

HeadlessHost::HeadlessHost(Script script, HeadlessConfig config)
    : config_(std::move(config)),
      keys_(script.keys.begin(), script.keys.end()),
      holds_(script.holds.begin(), script.holds.end()),
      times_(script.times.begin(), script.times.end()) {}

HeadlessHost::~HeadlessHost() {
  if (sound_log_ != nullptr) std::fclose(sound_log_);
}

bool HeadlessHost::open_outputs(std::string& error) {
  if (!config_.shots.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config_.shots, ec);
    if (!std::filesystem::is_directory(config_.shots, ec)) {
      error = config_.shots + ": cannot make the shots folder";
      return false;
    }
  }
  if (!config_.sound_log.empty()) {
    sound_log_ = std::fopen(config_.sound_log.c_str(), "w");
    if (sound_log_ == nullptr) {
      error = config_.sound_log + ": cannot write the sound log";
      return false;
    }
  }
  return true;
}

void HeadlessHost::end_interrupted() {
  if (config_.notes) std::fputs("velnox: interrupted; ending\n", stderr);
  pc::exit(0);
}

void HeadlessHost::wait_for_key() {
  if (stop_requested()) end_interrupted();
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
  if (holds_.empty()) return 0;
  HoldItem& hold = holds_.front();
  const uint8_t f = hold.flags;
  if (--hold.reads <= 0) holds_.pop_front();
  return f;
}

int64_t HeadlessHost::clock_seconds() {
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
  if (!config_.wav.empty()) changes_.push_back(SpeakerEvent{ms_, hz});
  if (sound_log_ != nullptr) {
    if (hz == 0) {
      std::fprintf(sound_log_, "%lld off\n", static_cast<long long>(ms_));
    } else {
      std::fprintf(sound_log_, "%lld %u\n", static_cast<long long>(ms_), hz);
    }
  }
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
  std::fwrite(plain.data(), 1, plain.size(), stdout);
  std::fflush(stdout);
}

void HeadlessHost::shutdown(int status) {
  (void)status;
  if (shut_) return;
  shut_ = true;
  take_shot();
  if (config_.echo_stdout) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  if (sound_log_ != nullptr) {
    std::fclose(sound_log_);
    sound_log_ = nullptr;
  }
  if (!config_.wav.empty() && !render_wav(config_.wav, changes_, ms_)) {
    std::fprintf(stderr, "velnox: %s: cannot write the sound\n", config_.wav.c_str());
  }
}

void HeadlessHost::add_keys(const std::vector<KeyPress>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void HeadlessHost::add_hold(uint8_t flags, int64_t reads) {
  if (reads > 0) holds_.push_back(HoldItem{flags, reads});
}

void HeadlessHost::take_shot() {
  if (config_.shots.empty()) return;
  ++shots_;
  char name[16];
  std::snprintf(name, sizeof name, "%03d.png", shots_);
  const std::string path = (std::filesystem::path(config_.shots) / name).string();
  if (!save_shown_screen(path.c_str())) std::fprintf(stderr, "velnox: %s: cannot write the shot\n", path.c_str());
}

}  // namespace pc
