// Files for tests: whole-file reads and writes, the scratch folder.
#include "tests/support/files.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velnox_test {

namespace fs = std::filesystem;

// Gives tests whole-file access and folders that undo themselves. The reads and writes are binary,
// so bytes such as 13 and 26 pass unchanged, and failures to open are not reported. Scratch and
// InBuildFolder change process-wide state, the current directory and for Scratch an environment
// variable too, so nested ones must end in reverse order.
Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

fs::path being_written(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string head(1, '.');
  head += path.filename().string();
  head += '.';
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // For log.txt the head is ".log.txt.", 9 characters, so only names of 15 that start with it
    // match.
    if (name.size() == head.size() + 6 && name.rfind(head, 0) == 0) return e.path();
  }
  return path;
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

Scratch::Scratch() {
  saved_cwd_ = fs::current_path();
  const char* env = std::getenv("VELNOX_DATA_DIR");
  // Left empty when the variable was unset, so the destructor can tell that from a variable set to
  // an empty string.
  if (env != nullptr) saved_env_ = env;
  char pattern[] = "/tmp/velnox-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = pattern;
  fs::create_directories(work());
  fs::create_directories(data());
  fs::current_path(work());
  setenv("VELNOX_DATA_DIR", data().c_str(), 1);
}

Scratch::~Scratch() {
  // Leaves the folder before it is removed below.
  fs::current_path(saved_cwd_);
  if (saved_env_) {
    setenv("VELNOX_DATA_DIR", saved_env_->c_str(), 1);
  } else {
    unsetenv("VELNOX_DATA_DIR");
  }
  std::error_code ec;
  fs::remove_all(root_, ec);
}

InBuildFolder::InBuildFolder() : saved_(fs::current_path()) {
  fs::current_path(fs::path(VELNOX_TEST_BMP).parent_path());
}

InBuildFolder::~InBuildFolder() { fs::current_path(saved_); }

}  // namespace velnox_test
