// Files for tests: reading and writing whole files, a scratch folder made the
// current directory, and a stay in the build folder where VELNOX.BMP lies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velnox_test {

using Bytes = std::vector<uint8_t>;

// The whole file; empty when it cannot be read.
Bytes read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
// Makes or replaces the file with exactly these bytes.
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
void write_text(const std::filesystem::path& path, const std::string& text);

// The hidden file DIR/.NAME.XXXXXX a run writes in place of `path` until it
// ends (the first one found); `path` itself when there is none.
std::filesystem::path being_written(const std::filesystem::path& path);

// A fresh folder made the current directory, with VELNOX_DATA_DIR naming an
// empty one beside it; both put back and removed at the end.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::filesystem::path work() const { return root_ / "work"; }
  std::filesystem::path data() const { return root_ / "data"; }
  std::filesystem::path root() const { return root_; }

 private:
  std::filesystem::path saved_cwd_, root_;
  std::optional<std::string> saved_env_;
};

// Keeps the current directory and puts it back: whole runs go where the
// built VELNOX.BMP lies, as the program is run from its build folder.
class InBuildFolder {
 public:
  InBuildFolder();
  ~InBuildFolder();
  InBuildFolder(const InBuildFolder&) = delete;
  InBuildFolder& operator=(const InBuildFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace velnox_test
