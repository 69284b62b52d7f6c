// The end of a game: the verdict over the last picture, the record holder's
// name when the record was beaten, and the key that starts again.
#include "game/gameover.h"

#include <cstring>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "screens/text.h"

namespace velnox {

void game_over() {
  gfx::gettextsettings(&str);
  gfx::settextjustify(gfx::kCenterText, 1);
  gfx::setcolor(2);
  gfx::settextstyle(gfx::kTriplexFont, 0, 4);
  gfx::outtextxy(125, 75, die == 50 ? "PARABENS !" : "GAME OVER");
  gfx::settextjustify(str.horiz, str.vert);
  gfx::settextstyle(gfx::kDefaultFont, 0, 1);

  if (fr != 0) {
    gfx::outtextxy(24, 136, "Entre seu nome :");
    // The console's cursor to the cell right after the prompt.
    pc::printf("\x1b[18;20f");
    pc::gets(oj, sizeof oj);
    fr = 0;
    // Three bytes: a shorter name brings its zero along; hig[3] stays zero.
    std::memcpy(hig, oj, 3);
  }

  gfx::setcolor(1);
  gprintf("Aperte qualquer tecla p/ recomecar...", 150, gfx::kSmallFont, 3);
  Pause();
}

}  // namespace velnox
