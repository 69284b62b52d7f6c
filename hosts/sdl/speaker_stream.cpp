// Stamped speaker changes placed at their samples behind a fixed latency.
#include "hosts/sdl/speaker_stream.h"

#include <algorithm>

namespace pc {

SpeakerStream::SpeakerStream() {
  incoming_.reserve(4096);
  pending_.reserve(4096);
  changes_.reserve(4096);
}

void SpeakerStream::change(int64_t now_ns, unsigned hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  incoming_.push_back({now_ns, hz});
}

void SpeakerStream::fill(float* out, std::size_t n, int64_t now_ns) {
  // Sample `rendered_` stands for the game time epoch_ + rendered_ / rate,
  // kept kLatencyNs behind now.
  const int64_t target = now_ns - kLatencyNs - rendered_ * 62'500 / 3;
  const int64_t error = target - epoch_;
  if (!synced_ || error > kResyncBehindNs || error < -kResyncAheadNs) {
    epoch_ = target;
    synced_ = true;
  } else {
    epoch_ += std::clamp(error, -kSlewNs, kSlewNs);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), incoming_.begin(), incoming_.end());
    incoming_.clear();
  }
  changes_.clear();
  double last = 0.0;
  std::size_t used = 0;
  for (; used < pending_.size(); ++used) {
    const double at = static_cast<double>(pending_[used].ns - epoch_) * kSampleRate / 1e9 -
                      static_cast<double>(rendered_);
    if (at >= static_cast<double>(n)) break;
    last = std::max(last, at);  // a late change sounds at once, in order
    changes_.push_back({last, pending_[used].hz});
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  if (const int volume = volume_.load(); volume != synth_.volume()) synth_.set_volume(volume);
  synth_.render(out, n, changes_);
  rendered_ += static_cast<int64_t>(n);
}

}  // namespace pc
