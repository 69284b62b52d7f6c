// The built program run as a player or a script would run it: in a folder,
// with arguments, its standard output and error caught.
#pragma once

#include <filesystem>
#include <string>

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

}  // namespace velnox_test
