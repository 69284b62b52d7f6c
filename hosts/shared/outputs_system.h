// What the output files share between their system-neutral part
// (outputs.cpp) and each system's form (outputs_posix.cpp,
// outputs_windows.cpp).
#pragma once

#include <string>

namespace pc {

// The characters that end a folder in a path ("/", on Windows also "\").
extern const char* const kPathSeparators;

// The file a write beside `path` and a rename replace: `path`, or what it
// names when it is a symbolic link.
std::string rename_target(const std::string& path);

// The name of a hidden file beside `path`, for its unique file:
// DIR/.NAME.XXXXXX, the six X's to be replaced.
std::string beside_pattern(const std::string& path);

}  // namespace pc
