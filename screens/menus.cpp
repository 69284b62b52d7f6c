// The speed and difficulty menus: one key each, no echo, no extended keys.
#include "screens/menus.h"

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "screens/text.h"

namespace velnox {

namespace {
constexpr int kKey1 = '1';
constexpr int16_t kDefaultDelay = 30;  // same as "2. Medio"
constexpr int16_t kDefaultLevel = 0;   // "1. Facil"
}  // namespace

void Veloc() {
  gfx::cleardevice();
  gprintf("Selecione a velocidade", 20, gfx::kTriplexFont, 1);
  // gprintf leaves its font selected, so the choices appear in the heading's triplex font at size
  // 1.
  gfx::outtextxy(15, 40, "1. Lento");
  gfx::outtextxy(15, 60, "2. Medio");
  gfx::outtextxy(15, 80, "3. Rapido");
  const int k = pc::getch();
  // The range test keeps the index within 0..2: '2' is 50, less 49 gives vel[1]. Any other code
  // takes the default, even Ctrl-C's 3, which ends the program at Pause but not here.
  gr = (k >= kKey1 && k <= kKey1 + 2) ? vel[k - kKey1] : kDefaultDelay;
  gprintf("Pressione qualquer tecla", 140, gfx::kTriplexFont, 1);
  Pause();
  // Chained here, so one call of Veloc sets both gr and df.
  Dific();
}

void Dific() {
  gfx::cleardevice();
  gprintf("Escolha a dificuldade", 20, gfx::kGothicFont, 4);
  gfx::outtextxy(20, 60, "1. Facil");
  gfx::outtextxy(20, 100, "2. Dificil");
  const int k = pc::getch();
  df = (k == kKey1 || k == kKey1 + 1) ? static_cast<int16_t>(k - kKey1) : kDefaultLevel;
  gprintf("Pressione qualquer tecla", 140, gfx::kTriplexFont, 1);
  Pause();
}

}  // namespace velnox
