// The built program run as a player or a script would run it: in a folder,
// with arguments, its standard output and error caught.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velnox_test {

// The lines the program writes while it loads its pictures.
inline constexpr const char* kLoadingLines =
    "\n Aguarge o carregamento dos desenhos...\n Carregamento concluido"
    "\n Aperte qualquer tecla para iniciar";

struct ProgramOutcome {
  int status;  // the exit status; -1 when ended by a signal
  std::string out, err;
};

// Runs the built program in `dir` with `args` (already quoted where needed),
// standard input empty; its output goes to out.txt and err.txt there.
ProgramOutcome run_built_program(const std::filesystem::path& dir, const std::string& args);

// The same with the output going to the files named (in `dir`); returns the
// exit status only.
int run_built_program_to(const std::filesystem::path& dir, const std::string& args,
                         const std::string& out_file, const std::string& err_file);

// The built program started without a shell, for runs that are signalled,
// limited or watched while they go.
struct Launch {
  std::vector<std::string> args;                         // after the program's name
  std::vector<std::pair<std::string, std::string>> env;  // set for it
  long long file_size_limit = -1;  // bytes any file may reach (a full disk), -1 none
  std::string out = "out.txt";     // standard output: a file in the folder, or a path
  int out_fd = -1;                 // standard output: this descriptor, when set
  int in_fd = -1;                  // standard input: this descriptor, when set
  std::vector<int> closed;         // standard descriptors (0-2) closed at start
  long long memory_limit = -1;     // bytes of address space, -1 none
};

// Starts it in `dir`, standard input empty and standard error to err.txt
// there, with the terminal's signals at their defaults.
pid_t start_built_program(const std::filesystem::path& dir, const Launch& launch);

struct Finished {
  ProgramOutcome outcome;  // out is out.txt's text when it went there
  long long peak_rss_kb;   // the program's peak resident memory
  bool in_time;            // false: killed after `seconds`
};

// Waits for the program started in `dir` to end, at most `seconds`.
Finished finish_built_program(pid_t pid, const std::filesystem::path& dir, int seconds);

}  // namespace velnox_test
