// The two halves of a file name written with '/': the folder it lies in and
// its last name.
#pragma once

#include <cstddef>
#include <string>

namespace pc::fsys {

// The folder of `path`: "." for a bare name, "/" for one right under the root.
inline std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The last name of `path`, after its last '/'.
inline std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace pc::fsys
