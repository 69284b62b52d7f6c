// The WAV file written as it goes, and the speaker rendered into it.
#include "hosts/shared/wav.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"

namespace pc {
namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr int64_t kBlock = 4800;  // samples rendered at a time
constexpr int64_t kPerMs = kSampleRate / 1000;

void put(std::vector<uint8_t>& bytes, uint32_t v, int size) {
  for (int k = 0; k < size; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void tag(std::vector<uint8_t>& bytes, const char* t) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(t[k]));
}

std::vector<uint8_t> header(uint32_t data_bytes) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kHeaderBytes);
  tag(bytes, "RIFF");
  put(bytes, data_bytes + 36, 4);
  tag(bytes, "WAVE");
  tag(bytes, "fmt ");
  put(bytes, 16, 4);
  put(bytes, 1, 2);  // PCM
  put(bytes, 1, 2);  // mono
  put(bytes, kSampleRate, 4);
  put(bytes, kSampleRate * 2, 4);
  put(bytes, 2, 2);
  put(bytes, 16, 2);
  tag(bytes, "data");
  put(bytes, data_bytes, 4);
  return bytes;
}

}  // namespace

WavFile::~WavFile() { abandon(); }

bool WavFile::open(const std::string& path, std::string& why) {
  abandon();
  why.clear();
  path_ = path;
  failed_ = full_ = false;
  data_bytes_ = 0;
  held_.clear();
  if (!file_.open(path, why)) return false;
  // A stream cannot be rewound: its header gives the largest sizes.
  held_ = header(file_.rewritable() ? 0 : static_cast<uint32_t>(kMaxDataBytes));
  flush();  // the header: a file that cannot take it fails now
  if (failed_) {
    why = because(error_);
    abandon();
    return false;
  }
  return true;
}

void WavFile::add(std::span<const int16_t> samples) {
  if (!file_.is_open() || failed_ || full_) return;
  std::size_t n = samples.size();
  const uint64_t room = (limit_bytes_ - data_bytes_) / 2;
  if (n > room) {
    n = static_cast<std::size_t>(room);
    full_ = true;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const auto v = static_cast<uint16_t>(samples[k]);
    held_.push_back(static_cast<uint8_t>(v));
    held_.push_back(static_cast<uint8_t>(v >> 8));
    if (held_.size() >= kBlockBytes) flush();
  }
  data_bytes_ += 2 * n;
}

void WavFile::flush() {
  if (!file_.is_open() || failed_ || held_.empty()) return;
  if (!write_all(file_.fd(), held_.data(), held_.size())) {
    failed_ = true;
    error_ = errno;
  }
  held_.clear();
}

bool WavFile::finish() {
  if (!file_.is_open()) return false;
  flush();
  if (!failed_ && file_.rewritable()) {
    const std::vector<uint8_t> sizes = header(static_cast<uint32_t>(data_bytes_));
    if (!fsys::write_at(file_.fd(), sizes.data(), sizes.size(), 0)) {
      failed_ = true;
      error_ = errno;
    }
  }
  // A file that failed is dropped: its name is left as it was.
  if (!file_.finish(!failed_) && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  return !failed_;
}

void WavFile::abandon() {
  file_.abandon();
  held_.clear();
}

// As one pass over the whole sound would: blocks of kBlock samples from the
// start, each rendered with the changes that fall in it.
void WavRecorder::change(int64_t ms, unsigned hz) {
  const int64_t at = std::max<int64_t>(ms, 0) * kPerMs;
  while (at >= pos_ + kBlock) render_block(kBlock);
  changes_.push_back({static_cast<double>(std::max(at, pos_) - pos_), hz});
}

void WavRecorder::finish(int64_t end_ms) {
  const int64_t total = std::max<int64_t>(0, end_ms) * kPerMs;
  while (pos_ < total) render_block(std::min(kBlock, total - pos_));
  changes_.clear();
}

void WavRecorder::render_block(int64_t n) {
  // Changes at or past the block's end wait for the next one.
  const auto ends = std::partition_point(
      changes_.begin(), changes_.end(),
      [n](const SpeakerSynth::Change& c) { return c.at < static_cast<double>(n); });
  block_.resize(static_cast<std::size_t>(n));
  synth_.render(block_.data(), block_.size(),
                std::span<const SpeakerSynth::Change>(
                    changes_.data(), static_cast<std::size_t>(ends - changes_.begin())));
  pcm_.resize(block_.size());
  for (std::size_t k = 0; k < block_.size(); ++k) {
    const float v = std::clamp(block_[k], -1.0F, 1.0F) * 32767.0F;
    pcm_[k] = static_cast<int16_t>(std::lround(v));
  }
  file_.add(pcm_);
  changes_.erase(changes_.begin(), ends);
  for (SpeakerSynth::Change& c : changes_) c.at -= static_cast<double>(n);
  pos_ += n;
}

bool render_wav(const std::string& path, const std::vector<SpeakerEvent>& events, int64_t end_ms) {
  std::vector<SpeakerEvent> sorted = events;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SpeakerEvent& a, const SpeakerEvent& b) { return a.ms < b.ms; });
  WavFile file;
  std::string why;
  if (!file.open(path, why)) return false;
  WavRecorder sound(file);
  for (const SpeakerEvent& e : sorted) sound.change(e.ms, e.hz);
  sound.finish(end_ms);
  if (file.full()) {
    file.abandon();
    return false;
  }
  return file.finish();
}

}  // namespace pc
