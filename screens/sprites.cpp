// Loading the sprite table: one text-mode read of 350 bytes from VELNOX.BMP
// (the file service finds it in the current folder or the game's data
// folder).
#include "screens/sprites.h"

#include "game/state.h"
#include "platform/pc/pc.h"

namespace velnox {

namespace {

constexpr const char* kFileName = "VELNOX.BMP";
constexpr int kReadOnly = 1;

}  // namespace

void load_sprites() {
  pc::printf("\n Aguarge o carregamento dos desenhos...");
  handle = pc::open(kFileName, kReadOnly);
  // Not found anywhere: the read and close fail and the table stays zero,
  // so the pictures draw nothing.
  pc::read(handle, draw, sizeof draw);
  pc::close(handle);
  pc::printf("\n Carregamento concluido");
  pc::printf("\n Aperte qualquer tecla para iniciar");
}

}  // namespace velnox
