// The headless host: no window and no sound device. Time is virtual and
// moves only when the program waits; keys, flags and clock readings come from
// a script; the screen can be saved as PNG files and the speaker as a log
// or a WAV file.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "hosts/shared/outputs.h"
#include "hosts/shared/script_input.h"
#include "hosts/shared/stop.h"
#include "hosts/shared/synth.h"
#include "hosts/shared/wav.h"
#include "platform/pc/host.h"

namespace pc {

struct HeadlessConfig {
  static constexpr int64_t kDefaultClock = 1000000000;  // seconds since 1970
  int64_t clock = kDefaultClock;                        // where the clock starts
  std::string shots;                                    // folder for 001.png, 002.png, ...; "" none
  std::string sound_log;            // file for "<ms> <hz>" / "<ms> off"; "" none
  std::string wav;                  // file for the rendered speaker; "" none
  bool echo_stdout = true;          // console text also goes to standard output
  bool notes = true;                // a note on standard error when keys run out
  bool keep_speaker_calls = false;  // keep every speaker call (for tests)
};

class HeadlessHost final : public Host {
 public:
  HeadlessHost(Script script, HeadlessConfig config);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Creates the shots folder (and checks that files can be made in it),
  // opens the sound log and the WAV file; false with a message when one of
  // them cannot be made.
  bool open_outputs(std::string& error);
  // An output (shots, sound log, WAV, standard output) could not be written
  // whole; each has been named once on standard error.
  bool outputs_failed() const { return outputs_failed_; }

  int64_t now_ms() override { return ms_; }
  void wait(unsigned ms) override {
    ms_ += ms;
    if (stop_requested()) end_interrupted();
  }
  void wait_for_key() override;
  uint8_t flags() override;
  int64_t clock_seconds() override;
  void speaker(unsigned hz) override;
  void before_key_read() override;
  void console_output(std::string_view text) override;
  void shutdown(int status) override;

  // More input at the end of the key, hold and time streams. A hold of the
  // same flags as the last one left joins it.
  void add_keys(const std::vector<KeyPress>& keys);
  void add_hold(uint8_t flags, int64_t reads);
  void add_time(int64_t seconds) { times_.push_back(seconds); }
  // Asked when a read finds its stream empty: it may add input (a script
  // read as the run goes). Items held, all streams together: what it may
  // read ahead is bounded by this.
  enum class Input { kKey, kHold, kTime };
  void set_more_input(std::function<void(Input)> more) { more_ = std::move(more); }
  std::size_t input_held() const { return keys_.size() + holds_.size() + times_.size(); }
  // When set, flag reads ask it instead of the holds.
  void set_flags_source(std::function<uint8_t()> source) { flags_source_ = std::move(source); }

  // Every speaker call, when keep_speaker_calls is set.
  const std::vector<SpeakerEvent>& speaker_calls() const { return calls_; }
  const std::string& console_text() const { return console_; }
  int shots_written() const { return shots_; }

 private:
  void take_shot();
  void wav_full();
  void write_stdout(std::string_view text);
  [[noreturn]] void end_interrupted();

  HeadlessConfig config_;
  std::deque<KeyPress> keys_;
  std::deque<HoldItem> holds_;
  std::deque<int64_t> times_;
  std::function<uint8_t()> flags_source_;
  std::function<void(Input)> more_;
  int64_t ms_ = 0;
  unsigned hz_ = 0;
  std::vector<SpeakerEvent> calls_;
  std::string console_;
  int escape_ = 0;  // where standard output's escape filter stands
  LineFile sound_log_;
  WavFile wav_file_;
  WavRecorder wav_{wav_file_};
  int shots_ = 0;
  bool shots_failed_ = false;
  bool stdout_failed_ = false;
  bool wav_full_said_ = false;
  bool outputs_failed_ = false;
  bool shut_ = false;
};

}  // namespace pc
