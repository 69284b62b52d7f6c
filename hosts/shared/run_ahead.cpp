// The game clock running ahead of real time by at most one refresh.
#include "hosts/shared/run_ahead.h"

namespace pc {

void RunAhead::start(int64_t now_ns) {
  game_ = now_ns;
  started_ = true;
}

void RunAhead::forget_stall(int64_t now_ns) {
  if (!started_ || now_ns - game_ > kMaxLagNs) start(now_ns);
}

int64_t RunAhead::wait(int64_t now_ns, unsigned ms) {
  forget_stall(now_ns);
  game_ += static_cast<int64_t>(ms) * 1'000'000;
  // Within the lead the game goes on at once; past it, it sleeps until real
  // time has caught up entirely, so the next burst is a whole lead long
  // again rather than a sleep at every short wait.
  if (game_ - now_ns <= current_lead_ns()) return now_ns;
  burst_read_ = read_since_sleep_;
  read_since_sleep_ = false;
  return game_;
}

int64_t RunAhead::before_input(int64_t now_ns) {
  forget_stall(now_ns);
  if (game_ > now_ns) burst_read_ = read_since_sleep_;
  read_since_sleep_ = true;
  return game_ > now_ns ? game_ : now_ns;
}

void RunAhead::after_input_wait(int64_t now_ns) {
  if (!started_ || now_ns > game_) start(now_ns);
  read_since_sleep_ = true;
}

}  // namespace pc
