// The built program run from a shell in a folder of the test's.
#include "tests/support/program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "tests/support/files.h"

namespace velnox_test {

// Runs the built program in one of two ways and collects what it leaves behind. The shell way
// blocks until the command ends. The other forks, sets up signals, folder, limits and descriptors
// in the child and returns a pid at once. That pid must then go to finish_built_program with the
// same folder, since that call reaps the child and reads its output files.
int run_built_program_to(const std::filesystem::path& dir, const std::string& args,
                         const std::string& out_file, const std::string& err_file) {
  // The redirections come after the cd, so plain file names land in `dir`. `args` goes in
  // unquoted, and the shell splits it into words.
  const std::string command = "cd '" + dir.string() + "' && '" VELNOX_PROGRAM "' " + args + " >'" +
                              out_file + "' 2>'" + err_file + "' </dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

ProgramOutcome run_built_program(const std::filesystem::path& dir, const std::string& args) {
  const int status = run_built_program_to(dir, args, "out.txt", "err.txt");
  return ProgramOutcome{status, read_text(dir / "out.txt"), read_text(dir / "err.txt")};
}

pid_t start_built_program(const std::filesystem::path& dir, const Launch& launch) {
  std::vector<std::string> words = {VELNOX_PROGRAM};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, which must stay unchanged until execv.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // A bare name such as "out.txt" goes in `dir`; one with a slash, such as "/dev/full", is used as
  // it stands.
  const std::string out =
      launch.out.find('/') == std::string::npos ? (dir / launch.out).string() : launch.out;
  const std::string err = (dir / "err.txt").string();
  const pid_t pid = fork();
  // The parent gets the pid, or -1 when fork failed and there is no child.
  if (pid != 0) return pid;
  // The child: only calls that are safe after fork, then the program.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) std::signal(sig, SIG_DFL);
  // The signal mask survives execv, so a signal blocked in the test would stay blocked in the
  // program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // _exit skips the exit handlers and the buffered output copied from the test process.
  if (chdir(dir.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
  if (launch.file_size_limit >= 0) {
    // Writes past the limit fail (EFBIG) as on a full disk, without the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                       static_cast<rlim_t>(launch.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (launch.memory_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(launch.memory_limit),
                       static_cast<rlim_t>(launch.memory_limit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  const int in = launch.in_fd >= 0 ? launch.in_fd : open("/dev/null", O_RDONLY);
  const int to =
      launch.out_fd >= 0 ? launch.out_fd : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || to < 0 || error < 0) _exit(126);
  dup2(in, 0);
  dup2(to, 1);
  dup2(error, 2);
  // Closing comes after the dup2 calls, which would otherwise open 0 to 2 again.
  for (const int fd : launch.closed) close(fd);
  execv(argv[0], argv.data());
  _exit(127);
}

Finished finish_built_program(pid_t pid, const std::filesystem::path& dir, int seconds) {
  Finished f{{-1, {}, {}}, 0, true};
  int status = 0;
  rusage usage{};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      // The killed child is still waited for, which reaps it and fills in `usage`.
      wait4(pid, &status, 0, &usage);
      f.in_time = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  f.outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  f.outcome.out = read_text(dir / "out.txt");
  f.outcome.err = read_text(dir / "err.txt");
  f.peak_rss_kb = usage.ru_maxrss;
  return f;
}

}  // namespace velnox_test
