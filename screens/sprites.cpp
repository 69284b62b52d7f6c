// Loading the sprite table: one text-mode read of 350 bytes from VELNOX.BMP
// in the current directory, else from the installed data folder.
#include "screens/sprites.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/state.h"
#include "platform/pc.h"

#ifndef VELNOX_DATADIR
#define VELNOX_DATADIR "."
#endif

namespace velnox {

namespace {

constexpr const char* kFileName = "VELNOX.BMP";
constexpr int kReadOnly = 1;

// The installed data folder; VELNOX_DATA_DIR in the environment overrides it.
std::string data_folder() {
  const char* env = std::getenv("VELNOX_DATA_DIR");
  return (env != nullptr && *env != '\0') ? std::string(env) : std::string(VELNOX_DATADIR);
}

#ifdef VELNOX_DATADIR_FROM_BINDIR
// The data folder of the install this program belongs to, found from where
// the program itself lies, so that a copy installed under any prefix (or
// unpacked from its package anywhere) reads its own pictures. Empty when
// VELNOX_DATA_DIR names the folder or the program's place is unknown.
std::string own_data_folder() {
  const char* env = std::getenv("VELNOX_DATA_DIR");
  if (env != nullptr && *env != '\0') return {};
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (program.parent_path() / VELNOX_DATADIR_FROM_BINDIR).lexically_normal().string();
}
#endif

}  // namespace

void load_sprites() {
  pc::printf("\n Aguarge o carregamento dos desenhos...");
  handle = pc::open(kFileName, kReadOnly);
#ifdef VELNOX_DATADIR_FROM_BINDIR
  if (const std::string own = own_data_folder(); handle == -1 && !own.empty()) {
    const std::string installed = own + "/" + kFileName;
    handle = pc::open(installed.c_str(), kReadOnly);
  }
#endif
  if (handle == -1) {
    const std::string installed = data_folder() + "/" + kFileName;
    handle = pc::open(installed.c_str(), kReadOnly);
  }
  // Not found anywhere: the read and close fail and the table stays zero,
  // so the pictures draw nothing.
  pc::read(handle, draw, sizeof draw);
  pc::close(handle);
  pc::printf("\n Carregamento concluido");
  pc::printf("\n Aperte qualquer tecla para iniciar");
}

}  // namespace velnox
