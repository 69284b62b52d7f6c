// The checks on a run's files before anything is opened: outputs are told
// apart from each other and from the inputs by the file their names lead to
// (links followed, dangling ones too), none may lie in the shots folder under
// a shot's name, and none may be a loop of links.
#pragma once

#include <string>

#include "app/options.h"

namespace pc {

struct RunFiles {
  bool ok = true;                       // false: refused, said on standard error
  bool record_replaces_script = false;  // --record on its own script (a regular file)
  bool output_on_stdout = false;        // an output is standard output
};

RunFiles check_run_files(const Options& options);

// A shot's name: three digits or more, then ".png".
bool is_shot_name(const std::string& name);

}  // namespace pc
