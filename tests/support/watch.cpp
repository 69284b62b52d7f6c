// Waiting on visible states: polls with a failsafe, and /proc's view of a
// process.
#include "tests/support/watch.h"

#include <poll.h>
#include <sys/syscall.h>

#include <csignal>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

namespace velnox_test {

// Waits on conditions with a time limit, and reads /proc to tell what another process is doing.
// The process checks each give one momentary view, so a test that needs a state to arrive can poll
// them through eventually.
bool eventually(const std::function<bool()>& seen, std::chrono::milliseconds failsafe) {
  const auto give_up = std::chrono::steady_clock::now() + failsafe;
  for (;;) {
    if (seen()) return true;
    // The deadline is looked at only after a failed check, so `seen` runs at least once.
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool readable(int fd, std::chrono::milliseconds failsafe) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(failsafe.count())) == 1;
}

bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    // The mask is hexadecimal with signal n at bit n - 1: SIGINT, 2, is bit 1, value 0x2.
    return ((mask >> (signal - 1)) & 1U) != 0;
  }
  return false;
}

long asleep_in(pid_t pid) {
  // "running", or the call's number and its arguments.
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  // The word "running" does not parse as a number, and neither does a file that could not be
  // opened.
  if (!(syscall >> number)) return -1;
  return number;
}

bool asleep_waiting(pid_t pid) {
  const long now = asleep_in(pid);
  // The two calls under #ifdef do not exist on every architecture.
  for (const long call : {
#ifdef SYS_nanosleep
           static_cast<long>(SYS_nanosleep),
#endif
#ifdef SYS_poll
           static_cast<long>(SYS_poll),
#endif
           static_cast<long>(SYS_clock_nanosleep), static_cast<long>(SYS_ppoll)}) {
    if (now == call) return true;
  }
  return false;
}

}  // namespace velnox_test
