// The host the services run on, and the one they fall back on when none is
// installed: no screen, no keys (a key wanted ends the run), virtual time;
// and the input log they report their reads to.
#include <cstdio>

#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/input_log.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace pc {
namespace {

class NullHost final : public Host {
 public:
  int64_t now_ms() override { return ms_; }
  void wait(unsigned ms) override { ms_ += ms; }
  void wait_for_key() override {
    std::fputs("velnox: no input available; ending\n", stderr);
    pc::exit(0);
  }
  uint8_t flags() override { return 0; }
  int64_t clock_seconds() override { return 1000000000 + ms_ / 1000; }
  void speaker(unsigned hz) override { (void)hz; }

 private:
  int64_t ms_ = 0;
};

NullHost null_host;
Host* current = nullptr;
InputLog* current_log = nullptr;

}  // namespace

void set_host(Host* h) { current = h; }

Host& host() { return current != nullptr ? *current : null_host; }

void set_input_log(InputLog* log) { current_log = log; }

InputLog* input_log() { return current_log; }

void reset_services() {
  reset_keyboard();
  reset_console();
  reset_random();
  reset_speaker();
  reset_files();
}

}  // namespace pc
