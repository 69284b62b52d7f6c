// The characters-and-values screen: each picture copied beside its value.
#include "screens/values.h"

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "screens/text.h"

namespace velnox {

namespace {

// The picture and its text have separate positions because the last three texts start 5 pixels
// below their picture's y.
struct Figure {
  int image;
  int image_x, image_y;
  const char* text;
  int text_x, text_y;
};

constexpr Figure kFigures[] = {
    {kShip, 10, 40, "Sua Nave", 40, 40},
    {kEnemy, 10, 60, "O Inimigo: 100 pontos", 40, 60},
    {kPowerUp, 10, 80, "Power Up: 50 pontos + poder de fogo", 40, 85},
    {kExtraLife, 10, 100, "Vida Extra: Mais uma vida", 40, 105},
    {kBonus, 10, 120, "Bonus: 1000 pontos", 40, 125},
};

}  // namespace

void vals() {
  // Nothing is cleared first, so earlier screen content stays around the list. The font selected
  // here also serves the loop's outtextxy calls.
  gprintf("Personagens e valores :", 10, gfx::kDefaultFont, 1);
  for (const Figure& f : kFigures) {
    // Copy mode replaces the pixels underneath instead of combining with them.
    gfx::putimage(f.image_x, f.image_y, sprite(f.image), gfx::kCopyPut);
    gfx::outtextxy(f.text_x, f.text_y, f.text);
  }
  gprintf("Pressione qualquer tecla...", 160, gfx::kSansSerifFont, 1);
  Pause();
  gfx::cleardevice();
}

}  // namespace velnox
