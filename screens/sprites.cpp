// Loading the sprite table: one text-mode read of 350 bytes from VELNOX.BMP
// in the current directory, else from the installed data folder.
#include "screens/sprites.h"

#include <cstdlib>
#include <string>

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

}  // namespace

void load_sprites() {
  pc::printf("\n Aguarge o carregamento dos desenhos...");
  handle = pc::open(kFileName, kReadOnly);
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
