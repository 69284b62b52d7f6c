// Waiting in real time on a state the test can see: a condition polled until
// it holds, a pipe until it has bytes, and what the system shows of a
// running process (its signal handlers, the call it sleeps in). The
// deadline is only a failsafe against a run that hangs; a loaded machine
// never comes near it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace velnox_test {

inline constexpr std::chrono::seconds kFailsafe{60};

// Polls `seen` until it holds (true) or the failsafe has passed (false).
bool eventually(const std::function<bool()>& seen, std::chrono::milliseconds failsafe = kFailsafe);

// Waits until `fd` can be read (bytes or its end); false at the failsafe.
bool readable(int fd, std::chrono::milliseconds failsafe = kFailsafe);

// Whether the process has its own handler in place for `signal`.
bool catches(pid_t pid, int signal);

// The system call the process's main thread is asleep in; -1 while it runs
// or when the system does not say.
long asleep_in(pid_t pid);

// Asleep in a timed sleep or a poll, as the window host is while it waits
// for a key.
bool asleep_waiting(pid_t pid);

}  // namespace velnox_test
