// The renderer's question asked in a child process (POSIX systems).
#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "hosts/sdl/gpu_probe.h"
#include "hosts/sdl/quiet_stderr.h"

namespace pc {
namespace {

constexpr int kAnswerTimeoutMs = 5000;

// The child: SDL's best renderer on a hidden window, and what it runs on.
char probe() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return '-';
  // The drivers that show nothing have no GPU behind them.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || shows_nothing(driver)) {
    SDL_Quit();
    return 's';
  }
  char answer = '-';
  SDL_Window* w = SDL_CreateWindow("VELNOX", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  SDL_Renderer* r = w != nullptr ? SDL_CreateRenderer(w, -1, 0) : nullptr;
  SDL_RendererInfo info{};
  if (r != nullptr && SDL_GetRendererInfo(r, &info) == 0) {
    answer = 's';
    if ((info.flags & SDL_RENDERER_SOFTWARE) == 0) {
      answer = 'g';
      if (SDL_strncmp(info.name, "opengl", 6) == 0) {
        // An OpenGL that cannot say what it runs on is taken for emulated.
        const char* name = gl_renderer_name(info);
        if (name == nullptr || emulated_gl(name)) answer = 's';
      }
    }
  }
  if (r != nullptr) SDL_DestroyRenderer(r);
  if (w != nullptr) SDL_DestroyWindow(w);
  SDL_Quit();
  return answer;
}

}  // namespace

bool renderer_has_a_gpu() {
  int answer_pipe[2];
  if (::pipe(answer_pipe) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(answer_pipe[0]);
    ::close(answer_pipe[1]);
    return false;
  }
  if (child == 0) {
    ::close(answer_pipe[0]);
    QuietStderr quiet;  // the GL libraries' own remarks
    const char answer = probe();
    const ssize_t sent = ::write(answer_pipe[1], &answer, 1);
    ::_exit(sent == 1 ? 0 : 1);
  }
  ::close(answer_pipe[1]);
  char answer = '-';
  pollfd p{answer_pipe[0], POLLIN, 0};
  if (::poll(&p, 1, kAnswerTimeoutMs) == 1 && ::read(answer_pipe[0], &answer, 1) != 1) {
    answer = '-';
  }
  ::close(answer_pipe[0]);
  if (answer == '-') ::kill(child, SIGKILL);  // a driver that hangs
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return answer == 'g';
}

}  // namespace pc
