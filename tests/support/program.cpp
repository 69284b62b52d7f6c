// The built program run from a shell in a folder of the test's.
#include "tests/support/program.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/files.h"

namespace velnox_test {

int run_built_program_to(const std::filesystem::path& dir, const std::string& args,
                         const std::string& out_file, const std::string& err_file) {
  const std::string command = "cd '" + dir.string() + "' && '" VELNOX_PROGRAM "' " + args + " >'" +
                              out_file + "' 2>'" + err_file + "' </dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

ProgramOutcome run_built_program(const std::filesystem::path& dir, const std::string& args) {
  const int status = run_built_program_to(dir, args, "out.txt", "err.txt");
  return ProgramOutcome{status, read_text(dir / "out.txt"), read_text(dir / "err.txt")};
}

}  // namespace velnox_test
