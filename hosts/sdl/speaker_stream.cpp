// Stamped speaker changes placed at their samples behind a fixed latency.
#include "hosts/sdl/speaker_stream.h"

#include <algorithm>

namespace pc {

// Carries stamped speaker changes over to the sound side and renders each at its own sample, a
// fixed latency behind the clock. publish moves batch_ into incoming_ under the mutex; fill takes
// that into pending_, renders what falls in its block and keeps the rest for the next one. The
// same mutex guards the held, closing and asleep flags, by which sleep_while_idle decides whether
// to block.
SpeakerStream::SpeakerStream(std::size_t period) {
  set_period(period);
  batch_.reserve(4096);
  incoming_.reserve(4096);
  pending_.reserve(4096);
  changes_.reserve(4096);
}

void SpeakerStream::set_period(std::size_t samples) {
  latency_ = static_cast<int64_t>(samples) * 1'000'000'000 / kSampleRate + kMarginNs;
}

void SpeakerStream::publish() {
  if (batch_.empty()) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.insert(incoming_.end(), batch_.begin(), batch_.end());
    // While held, a sleeper would only go back to sleep, so the changes wait in incoming_ until
    // hold(false) wakes it.
    wake = asleep_ && !held_;
  }
  batch_.clear();
  if (wake) wake_.notify_one();
}

bool SpeakerStream::may_sleep_locked() const {
  // Closing comes before the hold, so a held stream still wakes up to be closed.
  if (closing_) return false;
  if (held_) return true;
  return synced_ && hz_ == 0 && pending_.empty() && incoming_.empty() &&
         stream_time_ns() - last_change_ns_ >= kSilenceNs;
}

bool SpeakerStream::may_sleep() {
  std::lock_guard<std::mutex> lock(mutex_);
  return may_sleep_locked();
}

bool SpeakerStream::sleep_while_idle() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!may_sleep_locked()) return false;
  asleep_ = true;
  // The condition is checked again under the lock at every wake, so a stray wake or a notify from
  // hold(true) does not end the sleep.
  wake_.wait(lock, [this] { return !may_sleep_locked(); });
  asleep_ = false;
  return true;
}

void SpeakerStream::hold(bool held) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
  }
  wake_.notify_one();
}

void SpeakerStream::reopen() {
  std::lock_guard<std::mutex> lock(mutex_);
  closing_ = false;
}

void SpeakerStream::wake_for_close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
}

bool SpeakerStream::asleep() {
  std::lock_guard<std::mutex> lock(mutex_);
  return asleep_;
}

void SpeakerStream::fill(float* out, std::size_t n, int64_t now_ns) {
  // Sample `rendered_` stands for the game time epoch_ + rendered_ / rate,
  // kept latency_ behind now.
  const int64_t target = now_ns - latency_ - rendered_ * 62'500 / 3;
  // 62'500 / 3 is the nanoseconds in one sample at 48000 a second, and must agree with
  // kSampleRate. Multiplying first keeps the rounding from adding up. Small errors are worked off
  // by at most kSlewNs a call; large ones, as after a sleep, jump straight to the target.
  const int64_t error = target - epoch_;
  if (!synced_ || error > kResyncBehindNs || error < -kResyncAheadNs) {
    if (!synced_) last_change_ns_ = target;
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
    // Stops at the first change beyond this block, which relies on pending_ being in time order.
    if (at >= static_cast<double>(n)) break;
    last = std::max(last, at);  // a late change sounds at once, in order
    changes_.push_back({last, pending_[used].hz});
    hz_ = pending_[used].hz;
    // A change that arrives late counts from the stream's present time, so the silence before
    // sleeping is still waited out in full.
    last_change_ns_ = std::max(pending_[used].ns, stream_time_ns());
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  if (const int volume = volume_.load(); volume != synth_.volume()) synth_.set_volume(volume);
  synth_.render(out, n, changes_);
  rendered_ += static_cast<int64_t>(n);
}

}  // namespace pc
