// WAV files of the speaker, written as the run goes: the samples go out in
// blocks, the header's sizes are filled in at the end, and the file appears
// under its name only then, whole, so that it is a valid file or none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hosts/shared/outputs.h"
#include "hosts/shared/synth.h"

namespace pc {

// Renders the speaker from `events` up to end_ms as 48 kHz mono 16-bit PCM
// into a WAV file; true on success.
bool render_wav(const std::string& path, const std::vector<SpeakerEvent>& events, int64_t end_ms);

// 16-bit mono PCM at kSampleRate.
class WavFile {
 public:
  // The most sample bytes a WAV file can say (its sizes are 32-bit), even.
  static constexpr uint64_t kMaxDataBytes = (0xFFFFFFFFull - 36) & ~1ull;

  WavFile() = default;
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // A regular file (or a name not yet taken) is written beside its name and
  // takes it at finish() (an OutputFile). A stream (a FIFO, a device,
  // standard output) is written in place, with a header that gives the
  // largest sizes, as a stream of unknown length does. False with `why`
  // (as open_output gives it) when the file cannot be made.
  bool open(const std::string& path, std::string& why);
  bool is_open() const { return file_.is_open(); }
  // Appends samples; past the format's limit (limit_bytes) the rest is
  // dropped and full() turns true.
  void add(std::span<const int16_t> samples);
  // Writes what is held, fills in the sizes and gives the file its name;
  // false when a write failed (then no file is left under the name).
  bool finish();
  // Drops the file: the temporary file is removed.
  void abandon();

  bool failed() const { return failed_; }
  // Why a write failed: an error number.
  int error() const { return error_; }
  bool full() const { return full_; }
  uint64_t data_bytes() const { return data_bytes_; }
  // For tests: a lower limit than the format's.
  void set_limit(uint64_t bytes) { limit_bytes_ = bytes & ~1ull; }

 private:
  void flush();

  OutputFile file_;
  std::string path_;
  bool failed_ = false;
  int error_ = 0;
  bool full_ = false;
  uint64_t data_bytes_ = 0;
  uint64_t limit_bytes_ = kMaxDataBytes;
  std::vector<uint8_t> held_;
};

// The speaker rendered as its changes come, a block at a time, into a
// WavFile: only the current block's changes are held.
class WavRecorder {
 public:
  explicit WavRecorder(WavFile& file) : file_(file) {}
  // The speaker changes to hz at ms (never before an earlier change).
  void change(int64_t ms, unsigned hz);
  // Renders up to end_ms.
  void finish(int64_t end_ms);

 private:
  void render_block(int64_t n);

  WavFile& file_;
  SpeakerSynth synth_;
  int64_t pos_ = 0;  // first sample of the block being gathered
  std::vector<SpeakerSynth::Change> changes_;
  std::vector<float> block_;
  std::vector<int16_t> pcm_;
};

}  // namespace pc
