// Reading a file the way the old run time's text mode did: every carriage
// return (13) is dropped and an end-of-file mark (26) ends the data. A data
// file named without a folder is found where the game's data lives: the
// current folder first (so a file of the player's own wins), then
// $VELNOX_DATA_DIR when it is set, else the data folder of the install this
// program belongs to and the one compiled in. A host may hand over one data
// file from memory instead (a browser has no files); it is read the same way.
// Only regular files are data files: a FIFO or a device in their place is
// passed over, not waited on.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/system_paths.h"
#include "platform/pc/file_system.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace pc {
namespace {

constexpr int kFirstHandle = 5;  // 0..4 are the standard devices
constexpr int kReadOnly = 1;
constexpr unsigned char kReturn = 13, kEndMark = 26;

struct OpenFile {
  bool open = false;
  std::FILE* file = nullptr;             // nullptr for the file held in memory
  std::span<const unsigned char> bytes;  // the file held in memory, and how far it is read
  std::size_t at = 0;
  bool ended = false;  // the end mark has been met
};

std::array<OpenFile, 16> files;

std::string memory_name;  // empty: no file is held in memory
std::span<const unsigned char> memory_bytes;

// Up to `want` bytes from where the file is, as fread gives them.
std::size_t take(OpenFile& f, unsigned char* out, std::size_t want) {
  if (f.file != nullptr) return std::fread(out, 1, want, f.file);
  const std::size_t n = std::min(want, f.bytes.size() - f.at);
  if (n > 0) std::memcpy(out, f.bytes.data() + f.at, n);
  f.at += n;
  return n;
}

#ifndef VELNOX_DATADIR
#define VELNOX_DATADIR "."
#endif

// The folders a data file named without a folder is looked for in, after the
// current one.
std::vector<std::string> data_folders() {
  const char* env = std::getenv("VELNOX_DATA_DIR");
  if (env != nullptr && *env != '\0') return {env};
  std::vector<std::string> folders;
#ifdef VELNOX_DATADIR_FROM_BINDIR
  // Found from where the program itself lies, so that a copy installed under
  // any prefix (or unpacked from its package anywhere) reads its own data.
  const std::string program = gfx::program_folder();
  if (!program.empty())
    folders.push_back(
        (std::filesystem::path(program) / VELNOX_DATADIR_FROM_BINDIR).lexically_normal().string());
#endif
  folders.emplace_back(VELNOX_DATADIR);
  return folders;
}

// The path a data file is read from, where os::open_regular takes it.
template <typename Take>
bool find_data_file(const char* path, Take&& take) {
  if (take(std::string(path))) return true;
  if (*path == '\0' || std::filesystem::path(path).has_parent_path()) return false;
  for (const std::string& folder : data_folders()) {
    if (take(folder + "/" + path)) return true;
  }
  return false;
}

std::FILE* open_data_file(const char* path) {
  std::FILE* found = nullptr;
  find_data_file(path, [&found](const std::string& candidate) {
    found = os::open_regular(candidate.c_str());
    return found != nullptr;
  });
  return found;
}

OpenFile* lookup(int handle) {
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= static_cast<int>(files.size())) return nullptr;
  OpenFile& f = files[static_cast<std::size_t>(index)];
  return f.open ? &f : nullptr;
}

}  // namespace

int open(const char* path, int access) {
  if (path == nullptr || access != kReadOnly) return -1;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (files[k].open) continue;
    if (!memory_name.empty() && memory_name == path) {
      files[k] = OpenFile{true, nullptr, memory_bytes, 0, false};
    } else {
      std::FILE* file = open_data_file(path);
      if (file == nullptr) return -1;
      files[k] = OpenFile{true, file, {}, 0, false};
    }
    return kFirstHandle + static_cast<int>(k);
  }
  return -1;
}

int read(int handle, void* buf, unsigned count) {
  OpenFile* f = lookup(handle);
  if (f == nullptr || (buf == nullptr && count > 0)) return -1;
  if (f->ended || count == 0) return 0;
  auto* out = static_cast<unsigned char*>(buf);
  std::vector<unsigned char> taken(count);
  std::size_t want = count;
  std::size_t stored = 0;
  // Take the bytes asked for; while the last one taken is a 13 (dropped),
  // take one more in its place.
  while (want > 0) {
    const std::size_t got = take(*f, taken.data(), want);
    for (std::size_t k = 0; k < got; ++k) {
      const unsigned char b = taken[k];
      if (b == kEndMark) {
        f->ended = true;
        return static_cast<int>(stored);
      }
      if (b != kReturn) out[stored++] = b;
    }
    if (got < want || taken[got - 1] != kReturn) break;
    want = 1;
  }
  return static_cast<int>(stored);
}

int close(int handle) {
  OpenFile* f = lookup(handle);
  if (f == nullptr) return -1;
  if (f->file != nullptr) std::fclose(f->file);
  *f = OpenFile{};
  return 0;
}

void set_memory_file(const char* name, std::span<const unsigned char> bytes) {
  memory_name = name != nullptr ? name : "";
  memory_bytes = memory_name.empty() ? std::span<const unsigned char>{} : bytes;
}

std::string data_file_path(const char* path) {
  std::string found;
  if (path == nullptr) return found;
  find_data_file(path, [&found](const std::string& candidate) {
    if (!os::is_regular(candidate.c_str())) return false;
    found = candidate;
    return true;
  });
  return found;
}

void reset_files() {
  for (OpenFile& f : files) {
    if (f.file != nullptr) std::fclose(f.file);
    f = OpenFile{};
  }
  set_memory_file(nullptr, {});
}

}  // namespace pc
