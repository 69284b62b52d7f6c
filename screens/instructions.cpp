// The instructions screen: the rules in the 8 x 8 font, bottom-justified.
#include "screens/instructions.h"

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/text.h"

namespace velnox {

namespace {

// Drawn at x = 2, one every 8 rows from row 20; blanks and quotes are part of
// the text.
constexpr const char* kBody[] = {
    "Seu objetivo e' destruir as naves",
    "inimigas que sobrevoam sobre voce.",
    ".Para isso voce dispoe de um canhao",
    " de longo alcance. Aperte <ALT> p/ ",
    "atirar. Utilize tambem as teclas",
    "SHIFT para se mover.Se destruir o",
    "(P) obtera mais dois tiros extras.",
    "Ha', entretanto, um porem... se 5 ",
    "naves descerem para o fim da tela...",
    "GAME OVER!! Tem um indicador abaixo ",
    "que indica as naves que desceram,so",
    "que ao contrario... Assim se tem 2 ",
    "naves significa que 3 ja desceram...",
    "De vez em quando esse simbolo cai na",
    "tela. Se destrui-lo, voce \"ganha\" 3 vi-",
    "das extras. Tem tambem um (B) que da ",
    "1000 pontos se voce destrui-lo",
};
constexpr int kBodyX = 2, kBodyTop = 20, kLineStep = 8;

}  // namespace

void Instruc() {
  gfx::cleardevice();
  gfx::gettextsettings(&str);
  gfx::setcolor(1);
  gfx::settextjustify(gfx::kCenterText, gfx::kBottomText);
  gfx::settextstyle(gfx::kDefaultFont, 0, 1);
  gfx::outtextxy(160, 10, "Instrucoes");
  gfx::settextjustify(gfx::kLeftText, gfx::kBottomText);
  int y = kBodyTop;
  for (const char* text : kBody) {
    gfx::outtextxy(kBodyX, y, text);
    y += kLineStep;
  }
  gfx::outtextxy(42, 156, "B O A   S O R T E   ! ! !");
  gfx::settextjustify(gfx::kCenterText, gfx::kBottomText);
  gfx::outtextxy(160, 170, "Pressione qualquer tecla para comecar...");
  Pause();
  // Only the justification goes back; font, size and colour stay.
  gfx::settextjustify(str.horiz, str.vert);
}

}  // namespace velnox
