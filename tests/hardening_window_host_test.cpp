// SIGINT on the window host, under SDL's dummy drivers: a real signal, sent
// to the built program at its first key wait, and to a run in a child
// process while the intro's ship paints the name and beeps (its beams take
// some 14 s of real time there). The window closing and a quit event at a
// wait are in sdl_host_test.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/interrupt.h"
#include "game/flow.h"
#include "hosts/sdl/host_sdl.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"
#include "tests/support/ending_host.h"
#include "tests/support/files.h"

namespace {

namespace v = velnox;
using velnox_test::fresh_start;
using velnox_test::InBuildFolder;

// Whether the process catches SIGINT: the front end has put its handler in
// place.
bool catches_sigint(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (SIGINT - 1)) & 1;
  }
  return false;
}

// Waits for the child to end, at most `seconds`; kills it if it does not.
int end_of(pid_t child, int seconds) {
  int status = 0;
  for (int k = 0; k < seconds * 100; ++k) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    usleep(10 * 1000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ADD_FAILURE() << "the run went on after SIGINT";
  return status;
}

TEST(WindowHost, SigintAtTheFirstKeyWaitEndsTheProgramWithStatusZero) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As started from a terminal, whatever the test's own parent ignores.
    signal(SIGINT, SIG_DFL);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(VELNOX_PROGRAM, VELNOX_PROGRAM, "--mute", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Sent once the window is open: the program then waits for its first key.
  for (int k = 0; k < 3000 && !catches_sigint(child); ++k) usleep(10 * 1000);
  ASSERT_TRUE(catches_sigint(child)) << "the window host never took SIGINT over";
  usleep(200 * 1000);
  kill(child, SIGINT);
  const int status = end_of(child, 20);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WindowHost, SigintWhileTheIntroBeepsEndsTheRunWithStatusZero) {
  InBuildFolder here;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    signal(SIGINT, SIG_DFL);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fresh_start();
    pc::WindowConfig options;
    options.mute = true;
    std::unique_ptr<pc::Host> host = pc::make_sdl_host(options);
    if (!host) _exit(90);
    pc::catch_stop_signals();  // as the program does: the host leaves signals alone
    pc::set_host(host.get());
    // The loading's key, then the run goes on into the intro.
    pc::keyboard_push(' ', 0x39);
    int status = -1;
    try {
      v::main();  // never returns: the run ends through pc::exit
    } catch (const pc::ExitRequest& request) {
      status = request.status;
    }
    // Where the run was: graphics open, and the speaker's beeps so far.
    const char where[2] = {gfx::graphics_open() ? 'g' : 't', pc::sound_calls() > 100 ? 'b' : '-'};
    host->shutdown(status);
    pc::set_host(nullptr);
    if (write(report[1], where, sizeof where) != sizeof where) _exit(91);
    _exit(status);
  }
  close(report[1]);
  for (int k = 0; k < 3000 && !catches_sigint(child); ++k) usleep(10 * 1000);
  ASSERT_TRUE(catches_sigint(child)) << "the window host never took SIGINT over";
  usleep(1500 * 1000);
  kill(child, SIGINT);
  const int status = end_of(child, 20);
  char where[2] = {'?', '?'};
  const ssize_t got = read(report[0], where, sizeof where);
  close(report[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(got, 2);
  EXPECT_EQ(where[0], 'g') << "the intro had begun";
  EXPECT_EQ(where[1], 'b') << "its beams were beeping";
}

// No display: SDL would fall back on a driver that shows nothing and the
// program would wait for a key forever. Unless such a driver is asked for by
// SDL_VIDEODRIVER, the program says so and ends with status 1.
struct NoDisplay {
  const char* name;
  const char* env;  // run under `env` with these changes
};

class WindowHostWithoutADisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(WindowHostWithoutADisplay, EndsWithStatusOneAndSaysTryHeadless) {
  InBuildFolder here;
  const std::string err_file = std::string("no-display-") + GetParam().name + ".txt";
  const std::string command = std::string("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
                              GetParam().env + " timeout -s KILL 20 '" VELNOX_PROGRAM
                              "' --mute </dev/null >/dev/null 2>" + err_file;
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1) << "137: it waited for a key on an invisible window";
  // One line of ours, nothing from the libraries SDL tried.
  const std::string err = velnox_test::read_text(err_file);
  EXPECT_EQ(err.rfind("velnox: no display: ", 0), 0U) << err;
  EXPECT_NE(err.find("try --headless\n"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  std::remove(err_file.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowHostWithoutADisplay,
    ::testing::Values(NoDisplay{"NoDisplayVariable", "-u DISPLAY"},
                      NoDisplay{"DisplayWithNoServer", "DISPLAY=:97"},
                      NoDisplay{"EmptyDriverVariable", "-u DISPLAY SDL_VIDEODRIVER="}),
    [](const ::testing::TestParamInfo<NoDisplay>& p) { return std::string(p.param.name); });

TEST(WindowHost, AnInvisibleDriverAskedForByNameIsTaken) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::WindowConfig config;
  config.mute = true;
  std::unique_ptr<pc::Host> host = pc::make_sdl_host(config);
  EXPECT_NE(host, nullptr);
  if (host) host->shutdown(0);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
